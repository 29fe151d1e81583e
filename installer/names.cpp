#include "installer/names.h"

namespace installer {

bool IsBareFileName(const ShortString& name) {
  bool onlyDots = true;
  for (std::size_t i = 0; i < name.length(); ++i) {
    std::uint8_t c = name[i];
    if (c == ':' || c == '\\' || c == '/' || c < 0x20 || c == 0x7F) return false;
    if (c != '.') onlyDots = false;
  }
  constexpr const char* kOwn[] = {"CRASH.CRH", "INSTALL.EXE", "INSTALL.TDX"};
  for (const char* own : kOwn) {
    std::size_t i = 0;
    while (i < name.length() && own[i] != 0 && (name[i] & 0xDF) == (own[i] & 0xDF)) ++i;
    if (i == name.length() && own[i] == 0) return false;
  }
  return !onlyDots;
}

bool OnFloppyDrive(const ShortString& path) {
  if (path.length() < 2 || path[1] != ':') return false;
  const std::uint8_t letter = path[0] & 0xDF;
  return letter == 'A' || letter == 'B';
}

bool IsSafeLongName(const ShortString& utf8) {
  const std::size_t n = utf8.length();
  if (n == 0 || utf8.view() == "." || utf8.view() == "..") return false;
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t lead = utf8[i];
    if (lead == '/' || lead < 0x20 || lead == 0x7F) return false;
    // A lead byte and its continuation bytes: 2 to 4 in all, the shortest form, no surrogate.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > n) return false;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((utf8[i + k] & 0xC0) != 0x80) return false;
      code = code << 6 | (utf8[i + k] & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}

ShortString WithoutTrailingBackslash(const ShortString& path) {
  std::size_t n = path.length();
  bool root = n == 3 && path[1] == ':';
  if (n > 1 && path[n - 1] == '\\' && !root) return path.Left(n - 1);
  return path;
}

}  // namespace installer
