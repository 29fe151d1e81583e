/*
 * Converts in both directions one character at a time, with Glyph turning a byte into UTF-8 and
 * DecodeOne reporting how many bytes its character took.
 */
#include "platform/linux/utf8.h"

namespace platform::cp437 {

std::string ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) out += Glyph(static_cast<std::uint8_t>(c));
  return out;
}

bool FromUtf8(std::string_view utf8, std::string& out) {
  out.clear();
  while (!utf8.empty()) {
    std::size_t used = 0;
    int code = DecodeOne(utf8, used);
    if (code < 0) return false;
    out.push_back(static_cast<char>(code));
    utf8.remove_prefix(used);
  }
  return true;
}

}  // namespace platform::cp437
