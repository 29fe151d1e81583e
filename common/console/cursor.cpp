// Screen mode, clearing, and the cursor: the BIOS cursor bytes, the hardware cursor location and
// its shape, all through the CRT controller.
#include <algorithm>

#include "common/console/console.h"

namespace console {
namespace {

// CRT controller registers, written as one word: register in the low byte, value in the high.
constexpr std::uint8_t kCursorStart = 0x0A, kCursorEnd = 0x0B, kLocationHigh = 0x0E, kLocationLow = 0x0F;

constexpr std::uint16_t CrtcWord(std::uint8_t reg, std::uint8_t value) {
  return static_cast<std::uint16_t>(value << 8 | reg);
}

}  // namespace

void Console::SetTextMode() {
  pc_.video.SetMode3();
  CurrentColor = color::kNormal;
}

void Console::ClearScreen() {
  std::uint8_t* memory = screen();
  for (std::size_t offset = 0; offset < kScreenBytes; offset += 2) {
    memory[offset] = ' ';
    memory[offset + 1] = color::kNormal;
  }
  SetCursorPos(0, 0);
  Touched();
}

void Console::SetCursorPos(std::uint8_t column, std::uint8_t row) {
  pc_.video.cursorColumn = column;
  pc_.video.cursorRow = row;
  auto cell = static_cast<std::uint16_t>(row * kColumns + column);
  pc_.video.OutCrtc(CrtcWord(kLocationHigh, static_cast<std::uint8_t>(cell >> 8)));
  pc_.video.OutCrtc(CrtcWord(kLocationLow, static_cast<std::uint8_t>(cell & 0xFF)));
  Touched();
}

void Console::SetCursorOffset(std::uint16_t offset) {
  pc_.video.cursorColumn = static_cast<std::uint8_t>((offset % kRowBytes) / 2);
  pc_.video.cursorRow = static_cast<std::uint8_t>(offset / kRowBytes);
  auto cell = static_cast<std::uint16_t>(offset / 2);
  pc_.video.OutCrtc(CrtcWord(kLocationHigh, static_cast<std::uint8_t>(cell >> 8)));
  pc_.video.OutCrtc(CrtcWord(kLocationLow, static_cast<std::uint8_t>(cell & 0xFF)));
  Touched();
}

void Console::SetCursorColumn(std::uint8_t column) { SetCursorPos(std::min<std::uint8_t>(column, kLastColumn), cursorRow()); }

void Console::SetCursorRow(std::uint8_t row) { SetCursorPos(cursorColumn(), std::min<std::uint8_t>(row, kLastRow)); }

void Console::SaveCursor() {
  savedColumn = cursorColumn();
  savedRow = cursorRow();
}

void Console::RestoreCursor() { SetCursorPos(savedColumn, savedRow); }

void Console::MoveCursor(std::int16_t delta) {
  int target = cursorColumn() + delta;
  int row = cursorRow();
  while (target < 0 && row > 0) {
    target += kColumns;
    --row;
  }
  while (target >= kColumns && row < kRows) {
    target -= kColumns;
    ++row;
  }
  // A move before the top left corner (or far past the bottom) stops at what a byte can hold.
  SetCursorPos(static_cast<std::uint8_t>(std::clamp(target, 0, 255)), static_cast<std::uint8_t>(row));
}

void Console::NewLine() {
  int row = cursorRow() + 1;
  if (row >= kRows) {
    ScrollUp();
    row = kLastRow;
  }
  SetCursorPos(0, static_cast<std::uint8_t>(row));
}

void Console::NormalCursor() { SetCursorShape(0x0E, 0x0F); }

void Console::HideCursor() { pc_.video.OutCrtc(CrtcWord(kCursorStart, 0x32)); }

void Console::SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  pc_.video.OutCrtc(CrtcWord(kCursorStart, startLine));
  pc_.video.OutCrtc(CrtcWord(kCursorEnd, endLine));
}

void Console::WaitRetrace() { pc_.WaitRetrace(); }

}  // namespace console
