// Terminal input of any kind: the decoder ends, gives at most one key per byte, and passes
// plain ASCII through unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/linux/terminal/byte_source.h"
#include "platform/linux/terminal/frontend.h"
#include "platform/linux/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::StringByteSource source(bytes);
  platform::KeyDecoder decoder;
  std::vector<platform::Keystroke> keys;
  // Every key takes at least one byte, so the input is over after size + 1 polls at most.
  platform::KeyPoll last = platform::KeyPoll::kKey;
  for (std::size_t polls = 0; polls <= size + 1; ++polls) {
    platform::Keystroke key;
    last = decoder.Next(source, polls % 2 == 0 ? 0 : -1, key);
    if (last != platform::KeyPoll::kKey) break;
    FUZZ_CHECK(key.character != 0 || key.scan != 0);
    keys.push_back(key);
  }
  FUZZ_CHECK(last == platform::KeyPoll::kEnd);
  FUZZ_CHECK(keys.size() <= size);

  // Without Escape and without bytes of 80h and above, every byte is one key.
  bool plain = true;
  for (unsigned char c : bytes) plain = plain && c != 0x1B && c < 0x80;
  if (plain) {
    FUZZ_CHECK(keys.size() == size);
    for (std::size_t i = 0; i < size; ++i) {
      auto c = static_cast<std::uint8_t>(bytes[i]);
      std::uint8_t expected = c == 0x7F ? 0x08 : c == 0x0A ? 0x0D : c;
      FUZZ_CHECK(keys[i].character == expected);
    }
  }
  return 0;
}
