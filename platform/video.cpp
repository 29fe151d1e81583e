/*
 * Applies mode setting and cursor port writes to the screen state, raising generation so that the
 * renderer notices, and reads rows back as trimmed text.
 */
#include "platform/video.h"

namespace platform {

void Video::SetMode3() {
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    memory[i] = 0x20;
    memory[i + 1] = 0x07;
  }
  // The cursor shape is left alone, so a hidden cursor stays hidden.
  cursorColumn = 0;
  cursorRow = 0;
  cursorLocation = 0;
  ++generation;
}

void Video::OutCrtc(std::uint16_t word) {
  auto reg = static_cast<std::uint8_t>(word & 0xFF);
  auto value = static_cast<std::uint8_t>(word >> 8);
  switch (reg) {
    case 0x0A: cursorStartLine = value; break;
    case 0x0B: cursorEndLine = value; break;
    // Replaces the high half only: word 010Eh turns location 0050h into 0150h.
    case 0x0E: cursorLocation = static_cast<std::uint16_t>((cursorLocation & 0x00FF) | (value << 8)); break;
    case 0x0F: cursorLocation = static_cast<std::uint16_t>((cursorLocation & 0xFF00) | value); break;
    default: break;
  }
  ++generation;
}

std::size_t Video::RowText(std::size_t row, char* text) const {
  std::size_t length = kColumns;
  while (length > 0 && (CharAt(length - 1, row) == 0x20 || CharAt(length - 1, row) == 0x00)) --length;
  for (std::size_t column = 0; column < length; ++column) {
    std::uint8_t c = CharAt(column, row);
    text[column] = static_cast<char>(c == 0 ? ' ' : c);
  }
  return length;
}

}  // namespace platform
