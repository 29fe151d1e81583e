#pragma once
// A machine with a key script and the console on it, and readers for what text memory shows.
#include <cstdint>
#include <string>

#include "common/console/console.h"
#include "platform/linux/linux_machine.h"

namespace console_test {

inline platform::MachineOptions KeyScript(std::string keys) {
  platform::MachineOptions options;
  options.keys = std::move(keys);
  return options;
}

struct Bench {
  explicit Bench(std::string keys = {}) : pc(KeyScript(std::move(keys))), con(pc) {}

  platform::Machine pc;
  console::Console con;

  std::uint8_t Char(int column, int row) const { return pc.video.CharAt(column, row); }
  std::uint8_t Attr(int column, int row) const { return pc.video.AttrAt(column, row); }
  // The byte of text memory at `offset`: the shown page, then the hidden page from 4000 on.
  std::uint8_t Byte(int offset) const {
    if (offset < 4000) return pc.video.memory[offset];
    std::uint8_t byte = 0;
    pc.ReadHiddenPage(static_cast<std::uint16_t>(offset - 4000), &byte, 1);
    return byte;
  }
  // `count` characters of the cells from `offset` on, in reading order.
  std::string Chars(int offset, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(Byte(offset + 2 * i));
    return s;
  }
  std::string Row(int row) const { return Chars(row * 160, 80); }
  // Fills the screen with '.' in 70h and marks rows 0-23 with 'a' + row in column 0, so row 0
  // tells how many times the screen scrolled.
  void MarkRows() {
    for (std::size_t i = 0; i < 4000; i += 2) {
      pc.video.memory[i] = '.';
      pc.video.memory[i + 1] = 0x70;
    }
    for (int row = 0; row < 24; ++row) pc.video.memory[row * 160] = static_cast<std::uint8_t>('a' + row);
  }
  int Scrolls() const { return Char(0, 0) - 'a'; }
};

// A text of `length` distinct-looking characters ('0'-'9', 'A'-'Z', ...).
inline ShortString Pattern(std::size_t length) {
  ShortString s;
  for (std::size_t i = 0; i < length; ++i) s.Append(static_cast<std::uint8_t>('0' + i % 75));
  return s;
}

}  // namespace console_test
