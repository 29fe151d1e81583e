#include "platform/cp437.h"

namespace platform::cp437 {

std::int32_t DecodeCodePoint(std::string_view s, std::size_t& used) {
  used = s.empty() ? 0 : 1;
  if (s.empty()) return -1;
  auto b0 = static_cast<std::uint8_t>(s[0]);
  if (b0 < 0x80) return b0;
  std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || b0 > 0xF4 || s.size() < length) return -1;
  std::int32_t cp = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  constexpr std::int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  used = length;
  return cp;
}

int DecodeOne(std::string_view utf8, std::size_t& used) {
  std::int32_t cp = DecodeCodePoint(utf8, used);
  if (cp < 0) return -1;
  if (cp < 0x80) return cp;  // ASCII is the same in both
  // A well-formed sequence is the one UTF-8 form of its code point: comparing the bytes with
  // the glyphs' compares the code points.
  const std::string_view bytes(utf8.data(), used);
  for (int code = 1; code < 256; ++code)
    if ((code < 0x20 || code >= 0x7F) && Glyph(static_cast<std::uint8_t>(code)) == bytes) return code;
  return -1;
}

}  // namespace platform::cp437
