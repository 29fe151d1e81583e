#pragma once
// DOS path text, as the programs hold it (cp437), taken apart: the drive, whether it starts at
// the root, and the names left once "." and ".." are applied. Nothing here touches the disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DosPath {
  char drive = 0;                  // 'A'..'Z' when the path names a drive, 0 for the current one
  bool absolute = false;           // starts at the root: "\X" or "C:\X"
  std::size_t up = 0;              // ".." that climb above the given names (relative paths only)
  std::vector<std::string> names;  // cp437 names, in order
};

// False for the bytes no DOS name may hold: control bytes (00h-1Fh, 7Fh), the wildcards and
// the characters DOS reserves for paths and devices (" * : < > ? |).
bool IsNameByte(std::uint8_t byte);

// '\' and '/' both separate names; empty names (doubled or trailing separators) are skipped;
// ".." never climbs above the root of an absolute path. Returns 0, kPathNotFound (an empty
// path, a byte no name may hold) or kInvalidDrive ("1:FOO": a drive that is not a letter).
std::uint8_t ParseDosPath(std::string_view text, DosPath& out);

}  // namespace platform
