// The writers and fills: text straight into text memory, scrolling when a text runs past the
// last cell, and the cursor left just after what was written.
#include <algorithm>
#include <cstring>

#include "common/console/console.h"

namespace console {
namespace {

constexpr int kScreenEnd = kScreenBytes;  // the offset just past the last cell
constexpr int kBottomRow = kLastRow * kRowBytes;

}  // namespace

int Console::PlaceOffset(std::int8_t column, std::int8_t row, std::size_t length) const {
  int x = column < 0 ? (kColumns - static_cast<int>(length)) / 2 : column;
  int y = row < 0 ? kMiddleRow : row;
  // A centred text longer than a row would start before the screen on its first rows.
  return std::max(0, y * kRowBytes + x * 2);
}

void Console::PutCell(int offset, std::uint8_t ch, std::uint8_t color) {
  // Past the hidden page there is no text memory; a caller out of range writes nothing there.
  if (offset < 0 || offset + 1 >= static_cast<int>(platform::Video::kMemoryBytes)) return;
  if (offset >= kScreenEnd) {  // in the hidden page, as a fill that runs off the screen goes on
    const std::uint8_t cell[] = {ch, color};
    pc_.WriteHiddenPage(static_cast<std::uint16_t>(offset - kScreenEnd), cell, 2);
    return;
  }
  std::uint8_t* memory = screen();
  memory[offset] = ch;
  memory[offset + 1] = color;
}

void Console::ScrollUp() {
  std::uint8_t* memory = screen();
  std::memmove(memory, memory + kRowBytes, kScreenEnd - kRowBytes);
  for (int offset = kBottomRow; offset < kScreenEnd; offset += 2) {
    memory[offset] = ' ';
    memory[offset + 1] = color::kNormal;
  }
}

void Console::FinishLine(int offset) {
  int column = (offset % kRowBytes) / 2;
  int row = offset / kRowBytes;
  if (column != 0) {
    column = 0;
    ++row;
    if (row == kRows) {
      ScrollUp();
      row = kLastRow;
    }
  }
  SetCursorPos(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
}

void Console::Write(int offset, const ShortString& text, std::uint8_t color, bool line) {
  std::size_t next = 0;  // the first character of the copy not written yet
  auto left = [&] { return static_cast<int>(text.length() - next); };
  auto put = [&](int count) {
    for (; count > 0; --count, ++next, offset += 2) PutCell(offset, text[next], color);
  };
  // "More than" the end: a text that ends on the last cell is written without scrolling. Once
  // scrolled, a remainder that reaches the last cell scrolls again.
  if (offset + 2 * left() > kScreenEnd) {
    do {
      put(std::max(0, (kScreenEnd - offset) / 2));
      ScrollUp();
      offset -= kRowBytes;
    } while (offset + 2 * left() >= kScreenEnd);
  }
  put(left());
  if (line) {
    FinishLine(offset);
  } else {
    SetCursorOffset(static_cast<std::uint16_t>(offset));
  }
  Touched();
}

void Console::WriteText(const ShortString& text) { Write(CursorOffset(), text, CurrentColor, false); }

void Console::WriteLine(const ShortString& text) {
  if (text.empty()) {
    NewLine();
  } else {
    Write(CursorOffset(), text, CurrentColor, true);
  }
}

void Console::WriteColored(const ShortString& text, std::uint8_t color) { Write(CursorOffset(), text, color, false); }

void Console::WriteLineColored(const ShortString& text, std::uint8_t color) { Write(CursorOffset(), text, color, true); }

void Console::WriteText(StoredText text) { WriteText(ShortString(text)); }
void Console::WriteLine(StoredText text) { WriteLine(ShortString(text)); }
void Console::WriteColored(StoredText text, std::uint8_t color) { WriteColored(ShortString(text), color); }
void Console::WriteLineColored(StoredText text, std::uint8_t color) { WriteLineColored(ShortString(text), color); }

void Console::WriteAt(std::int8_t column, std::int8_t row, const ShortString& text) {
  Write(PlaceOffset(column, row, text.length()), text, CurrentColor, false);
}

void Console::WriteAtColored(std::int8_t column, std::int8_t row, const ShortString& text, std::uint8_t color) {
  Write(PlaceOffset(column, row, text.length()), text, color, false);
}

void Console::WriteLineAtColored(std::int8_t column, std::int8_t row, const ShortString& text, std::uint8_t color) {
  Write(PlaceOffset(column, row, text.length()), text, color, true);
}

void Console::WriteNumberColored(std::int32_t number, std::uint8_t color) {
  Write(CursorOffset(), ShortString::Number(number), color, false);
}

void Console::WriteNumberLineColored(std::int32_t number, std::uint8_t color) {
  Write(CursorOffset(), ShortString::Number(number), color, true);
}

void Console::Fill(int offset, std::uint8_t count, std::uint8_t ch, std::uint8_t color) {
  for (int i = 0; i < count; ++i, offset += 2) PutCell(offset, ch, color);
  SetCursorOffset(static_cast<std::uint16_t>(offset));
  if (count != 0) Touched();
}

void Console::FillChars(std::uint8_t count, std::uint8_t ch) { Fill(CursorOffset(), count, ch, CurrentColor); }

void Console::FillCharsColored(std::uint8_t count, std::uint8_t ch, std::uint8_t color) {
  Fill(CursorOffset(), count, ch, color);
}

void Console::FillCharsAt(std::uint8_t column, std::uint8_t row, std::uint8_t count, std::uint8_t ch) {
  Fill(row * kRowBytes + column * 2, count, ch, CurrentColor);
}

void Console::FillCharsAtColored(std::uint8_t column, std::uint8_t row, std::uint8_t count, std::uint8_t ch,
                                 std::uint8_t color) {
  Fill(row * kRowBytes + column * 2, count, ch, color);
}

}  // namespace console
