/*
 * Judges and trims names by their bytes alone, with no disk access or kept state, so calls need no
 * order.
 */
#include "installer/names.h"

#include "platform/cp437.h"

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
    // DFh clears bit 5, so case does not count: 65h ('e') becomes 45h ('E').
    std::size_t i = 0;
    while (i < name.length() && own[i] != 0 && (name[i] & 0xDF) == (own[i] & 0xDF)) ++i;
    // Both must end together: "install.exe" is refused, "INSTALL.EX" passes.
    if (i == name.length() && own[i] == 0) return false;
  }
  // An empty name leaves onlyDots true and is refused here.
  return !onlyDots;
}

bool OnFloppyDrive(const ShortString& path) {
  if (path.length() < 2 || path[1] != ':') return false;
  const std::uint8_t letter = path[0] & 0xDF;
  return letter == 'A' || letter == 'B';
}

bool IsSafeLongName(const ShortString& utf8) {
  const std::string_view name = utf8.view();
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0, used = 0; i < name.size(); i += used) {
    const std::int32_t code = platform::cp437::DecodeCodePoint(name.substr(i), used);
    // Malformed UTF-8 decodes to -1, which the test against 20h refuses too.
    if (code < 0x20 || code == '/' || code == 0x7F) return false;
  }
  return true;
}

ShortString WithoutTrailingBackslash(const ShortString& path) {
  std::size_t n = path.length();
  bool root = n == 3 && path[1] == ':';
  // A lone "\" is kept as well, through n > 1.
  if (n > 1 && path[n - 1] == '\\' && !root) return path.Left(n - 1);
  return path;
}

}  // namespace installer
