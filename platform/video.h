#pragma once
// The colour text adapter as the programs see it: the shown page of text memory, the BIOS cursor
// bytes and the CRT controller's cursor registers. The hidden page after the shown one is the
// host's (Machine::WriteHiddenPage).
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

struct Video {
  static constexpr std::size_t kColumns = 80;
  static constexpr std::size_t kRows = 25;
  static constexpr std::size_t kScreenBytes = 4000;  // shown: 2000 cells of character + attribute
  static constexpr std::size_t kMemoryBytes = 8000;  // the shown page and the hidden page after it

  std::array<std::uint8_t, kScreenBytes> memory{};  // segment B800h: the shown page

  // BIOS data area 0040h:0050h and 0040h:0051h: the cursor of display page 0.
  std::uint8_t cursorColumn = 0;
  std::uint8_t cursorRow = 0;

  // CRT controller: cursor location (registers 0Eh/0Fh, a cell index) and shape (0Ah/0Bh).
  std::uint16_t cursorLocation = 0;
  std::uint8_t cursorStartLine = 0x0E;  // bit 5 set: cursor off
  std::uint8_t cursorEndLine = 0x0F;

  // Counts every change made through the operations below or by the console library, so the
  // renderer can tell a changed screen from an unchanged one cheaply. 32 bits: only equality
  // with the value of the last frame is asked, and 64-bit arithmetic costs a 386 twice the code.
  std::uint32_t generation = 0;

  // int 10h, AH=00h, AL=03h: 80x25 colour text; clears the shown page to blanks in 07h and puts
  // the cursor at the top left.
  void SetMode3();

  // One 16-bit OUT to port 3D4h: register number in the low byte, value in the high byte.
  void OutCrtc(std::uint16_t word);

  // The characters of one row as the final screen prints it: 00h (drawn blank) as a blank, and
  // the blanks at its end cut. Writes at most kColumns bytes of cp437 to `text`; returns how many.
  std::size_t RowText(std::size_t row, char* text) const;

  bool CursorVisible() const { return (cursorStartLine & 0x20) == 0; }
  std::uint8_t CharAt(std::size_t column, std::size_t row) const { return memory[row * 160 + column * 2]; }
  std::uint8_t AttrAt(std::size_t column, std::size_t row) const { return memory[row * 160 + column * 2 + 1]; }
};

}  // namespace platform
