// Splitting paths and cleaning typed text, on short strings of code page 437.
#include "common/files/paths.h"

namespace files {
namespace {

constexpr bool IsBlank(std::uint8_t ch) { return ch == 0x00 || ch == 0x09 || ch == 0x20 || ch == 0xFF; }

// A path without a backslash may still start with a drive (C:ARCHIVE.ZIP, drive-relative): its
// name never carries the drive, and its directory, C:, selects that drive's own current directory.
std::size_t DriveLength(const ShortString& path) { return path.length() >= 2 && path[1] == ':' ? 2 : 0; }

}  // namespace

ShortString DirectoryPart(const ShortString& path) {
  std::size_t slash = path.FindLast('\\');
  return slash == ShortString::npos ? path.Left(DriveLength(path)) : path.Left(slash);
}

ShortString NamePart(const ShortString& path) {
  std::size_t slash = path.FindLast('\\');
  return slash == ShortString::npos ? path.Sub(DriveLength(path)) : path.Sub(slash + 1);
}

ShortString StripExtension(const ShortString& name) {
  std::size_t dot = name.Find('.');
  return dot == ShortString::npos ? name : name.Left(dot);
}

void TrimBlanks(ShortString& text) {
  std::size_t first = 0;
  while (first < text.length() && IsBlank(text[first])) ++first;
  std::size_t end = text.length();
  while (end > first && IsBlank(text[end - 1])) --end;
  for (std::size_t i = first; i < end; ++i) text.Set(i - first, text[i]);
  text.SetLength(end - first);
}

void UpperCase(ShortString& text) {
  for (std::size_t i = 0; i < text.length(); ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text.Set(i, static_cast<std::uint8_t>(text[i] & 0xDF));
}

void AddDefaultExtension(ShortString& name, const ShortString& defaultExtension) {
  // Only the last part counts: a dot in a directory name (C:\V1.0\LISEZMOI) is no extension.
  if (NamePart(name).Find('.') != ShortString::npos) return;
  ShortString extension = defaultExtension.Left(4);
  if (extension.Find('.') == ShortString::npos) name += '.';
  name += extension;
}

ShortString SliceCounter(std::uint32_t index) {
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  ShortString counter;
  for (std::size_t n = count; n < 3; ++n) counter += '0';
  while (count > 0) counter += static_cast<std::uint8_t>(digits[--count]);
  return counter;
}

}  // namespace files
