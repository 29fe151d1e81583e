#pragma once
// A compiled terminfo entry as the terminal compiler writes it, for a kind of terminal no
// machine has: the names, three flags, two numbers, twelve string offsets and their table.
#include <string>

namespace harness {

// `extended`: the 32-bit number format (magic 01036) instead of the legacy 16-bit one (0432).
// Without `cursorAddress` the `cup` offset (the eleventh string) is `missing`: -1 absent, -2
// cancelled.
inline std::string CompiledTerminfoEntry(bool extended, bool cursorAddress, int missing = -1) {
  auto put16 = [](std::string& out, int value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
  };
  const std::string names("crafted|a terminal made by a test", 34);  // with its NUL: 34 + 3 flags, odd
  // `cup` after 144 bytes: an offset whose low byte has its top bit set, so reading the offsets
  // a byte off turns it negative.
  const std::string clear = std::string("\x1b[H\x1b[2J") + std::string(137, '\0');
  const std::string table = clear + "\x1b[%i%p1%d;%p2%dH" + '\0';
  std::string entry;
  for (int value : {extended ? 01036 : 0432, static_cast<int>(names.size()), 3, 2, 12, static_cast<int>(table.size())}) {
    put16(entry, value);
  }
  entry += names;
  entry += std::string("\1\0\1", 3);
  entry += '\0';  // the numbers start on an even byte
  for (int number : {80, 24}) {
    put16(entry, number);
    if (extended) put16(entry, 0);
  }
  for (int index = 0; index < 12; ++index) {
    int offset = -1;
    if (index == 5) offset = 0;                                                      // `clear`
    if (index == 10) offset = missing;
    if (index == 10 && cursorAddress) offset = static_cast<int>(clear.size());  // `cup`
    put16(entry, offset);
  }
  return entry + table;
}

}  // namespace harness
