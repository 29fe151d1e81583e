#include "installer/names.h"

namespace installer {

namespace {

// The first `length` characters of `name` are `word`, in any case.
bool NameIs(const ShortString& name, std::size_t length, const char* word) {
  std::size_t i = 0;
  while (i < length && word[i] != 0 && (name[i] & 0xDF) == (word[i] & 0xDF)) ++i;
  return i == length && word[i] == 0;
}

}  // namespace

bool IsBareFileName(const ShortString& name) {
  bool onlyDots = true;
  std::size_t stem = name.length();  // up to the first dot
  for (std::size_t i = 0; i < name.length(); ++i) {
    std::uint8_t c = name[i];
    // Besides a path's separators, the wildcards and the characters no DOS name holds: DOS
    // would take them for a pattern or a list, or make an entry no program can reach again.
    if (c < 0x20 || c == 0x7F || std::string_view(":\\/*?\"<>|+=;,[]").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
    if (c != '.') onlyDots = false;
    if (c == '.' && stem > i) stem = i;
  }
  constexpr const char* kOwn[] = {"CRASH.CRH", "INSTALL.EXE", "INSTALL.TDX"};
  for (const char* own : kOwn) {
    if (NameIs(name, name.length(), own)) return false;
  }
  // A device answers to its name whatever the extension: a file of that name would be the
  // device (NUL swallows the whole file, CON writes it on the screen).
  constexpr const char* kDevices[] = {"NUL", "CON", "AUX", "PRN", "CLOCK$"};
  for (const char* device : kDevices) {
    if (NameIs(name, stem, device)) return false;
  }
  const bool port = stem == 4 && (NameIs(name, 3, "COM") || NameIs(name, 3, "LPT")) && name[3] >= '1' && name[3] <= '9';
  return !onlyDots && !port;
}

ShortString WithoutTrailingBackslash(const ShortString& path) {
  std::size_t n = path.length();
  bool root = n == 3 && path[1] == ':';
  // A lone "\" is kept as well, through n > 1.
  if (n > 1 && path[n - 1] == '\\' && !root) return path.Left(n - 1);
  return path;
}

}  // namespace installer
