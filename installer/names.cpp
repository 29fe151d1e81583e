#include "installer/names.h"

namespace installer {

bool IsBareFileName(const ShortString& name) {
  bool onlyDots = true;
  for (std::size_t i = 0; i < name.length(); ++i) {
    std::uint8_t c = name[i];
    if (c == ':' || c == '\\' || c == '/' || c < 0x20 || c == 0x7F) return false;
    if (c != '.') onlyDots = false;
  }
  return !onlyDots;
}

ShortString WithoutTrailingBackslash(const ShortString& path) {
  std::size_t n = path.length();
  bool root = n == 3 && path[1] == ':';
  if (n > 1 && path[n - 1] == '\\' && !root) return path.Left(n - 1);
  return path;
}

}  // namespace installer
