// Minimal headless machine; the terminal frontend, throttled drawing and traces come with the
// platform work.
#include "platform/machine.h"

#include <chrono>
#include <deque>
#include <thread>

namespace platform {

class Frontend {
 public:
  virtual ~Frontend() = default;
};

struct Machine::Impl {
  MachineOptions options;
  std::size_t keyPos = 0;
  std::uint64_t frames = 0;
};

Machine::Machine(MachineOptions options) : impl_(std::make_unique<Impl>()) {
  // Reads options.dos before the next line moves options away.
  dos_ = std::make_unique<Dos>(options.dos);
  impl_->options = std::move(options);
  video.SetMode3();
}

Machine::~Machine() = default;

// A zero byte in the keys reads as no key waiting, and polling never steps past it: the answer
// stays false until ReadKey skips it.
bool Machine::KeyAvailable() {
  auto& k = impl_->options.keys;
  return impl_->keyPos < k.size() && k[impl_->keyPos] != '\0';
}

Keystroke Machine::ReadKey() {
  auto& k = impl_->options.keys;
  while (impl_->keyPos < k.size() && k[impl_->keyPos] == '\0') ++impl_->keyPos;
  // Exit throws, so the read below never indexes past the end of the keys.
  if (impl_->keyPos >= k.size()) Exit(255);
  auto b = static_cast<std::uint8_t>(k[impl_->keyPos++]);
  // Bytes from 0x80 up stand for keys without a character: 0xC8 gives character 0 and scan 0x48.
  if (b >= 0x80) return {0, static_cast<std::uint8_t>(b - 0x80)};
  return {b, 0};
}

std::uint32_t Machine::Ticks() {
  if (impl_->options.ticks) return impl_->options.ticks();
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration<double>(now).count() * 18.2065);
}

void Machine::WaitRetrace() {}

std::string Machine::ReadLine(std::size_t maxChars) {
  std::string line;
  for (;;) {
    Keystroke k = ReadKey();
    if (k.character == 0x0D) break;
    if (k.character == 0x03) Exit(255);
    // Characters beyond maxChars are dropped, but reading goes on until Enter.
    if (line.size() < maxChars) line.push_back(static_cast<char>(k.character));
  }
  WriteStandardOutput(line + "\r\n");
  return line;
}

std::uint32_t Machine::FreeMemory() const { return impl_->options.freeMemory; }

void Machine::WriteStandardOutput(std::string_view text) {
  for (char c : text) {
    if (c == '\r') {
      video.cursorColumn = 0;
    } else if (c == '\n') {
      if (video.cursorRow >= 24) {
        // On the last row the cursor stays put and rows 1 to 24 move up by 160 bytes; row 24, from
        // offset 3840, is then blanked with attribute 7.
        std::copy(video.memory.begin() + 160, video.memory.begin() + 4000, video.memory.begin());
        for (std::size_t i = 3840; i < 4000; i += 2) { video.memory[i] = ' '; video.memory[i + 1] = 7; }
      } else {
        ++video.cursorRow;
      }
    } else {
      // A cell takes two bytes, so row 2, column 5 is at 330; only the character byte is written,
      // which keeps the attribute.
      std::size_t off = video.cursorRow * 160u + video.cursorColumn * 2u;
      if (off < 4000) video.memory[off] = static_cast<std::uint8_t>(c);
      // A line feed alone keeps the column, hence the reset first. The nested call prints no
      // character, so it cannot recurse further.
      if (++video.cursorColumn >= 80) { video.cursorColumn = 0; WriteStandardOutput("\n"); }
    }
  }
  ++video.generation;
}

void Machine::Exit(std::uint8_t code) { throw ProgramExit{code}; }
void Machine::Present(bool) {}
std::uint64_t Machine::framesDrawn() const { return impl_->frames; }

int RunProgram(int, char**, const std::function<void(Machine&, const std::string&)>&) { return 1; }

}  // namespace platform
