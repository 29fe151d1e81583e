#pragma once
// The programs' console library: writers, fills and cursor operations straight on text memory and
// the BIOS cursor bytes, the two keyboard operations, and the line editor.
#include <cstddef>
#include <cstdint>

#include "common/console/colors.h"
#include "platform/short_string.h"
#include "platform/machine.h"

namespace console {

// The screen's shape: 25 rows of 80 cells, each cell a character byte and its attribute.
inline constexpr std::uint8_t kColumns = platform::Video::kColumns;
inline constexpr std::uint8_t kRows = platform::Video::kRows;
inline constexpr std::uint8_t kLastColumn = kColumns - 1;
inline constexpr std::uint8_t kLastRow = kRows - 1;
inline constexpr std::uint8_t kMiddleRow = 12;  // where a writer given a negative row writes
inline constexpr std::uint16_t kRowBytes = kColumns * 2;
inline constexpr std::uint16_t kScreenBytes = kRows * kRowBytes;
static_assert(kScreenBytes == platform::Video::kScreenBytes);

// Key codes the programs test: a key's character, or its scan code + 128.
namespace key {
inline constexpr std::uint8_t kBackspace = 0x08, kTab = 0x09, kEnter = 0x0D, kEscape = 0x1B;
inline constexpr std::uint8_t kF1 = 0xBB, kF10 = 0xC4, kHome = 0xC7, kUp = 0xC8, kPageUp = 0xC9,
                              kLeft = 0xCB, kRight = 0xCD, kEnd = 0xCF, kDown = 0xD0,
                              kPageDown = 0xD1, kInsert = 0xD2, kDelete = 0xD3;
inline constexpr std::uint8_t kYes = 'O';
}  // namespace key

// Upper-cases a key code as the programs do: only 61h-7Ah change.
constexpr std::uint8_t UpperKey(std::uint8_t k) { return k >= 0x61 && k <= 0x7A ? static_cast<std::uint8_t>(k - 0x20) : k; }

class Console {
 public:
  explicit Console(platform::Machine& pc) : pc_(pc) {}

  platform::Machine& pc() { return pc_; }

  // The attribute of every operation that takes no colour.
  std::uint8_t CurrentColor = color::kNormal;
  // SaveCursor's position.
  std::uint8_t savedColumn = 0;
  std::uint8_t savedRow = 0;

  // The BIOS cursor bytes (read directly by other parts of the programs).
  std::uint8_t cursorColumn() const { return pc_.video.cursorColumn; }
  std::uint8_t cursorRow() const { return pc_.video.cursorRow; }
  // Text memory: the shown screen (offsets 0-3999); the hidden page after it (4000-7999) is
  // reached through the machine.
  std::uint8_t* screen() { return pc_.video.memory.data(); }
  // The copies the dialogs make: one row at its own offset + 4000, or the whole screen.
  void SaveRow(std::uint8_t row);
  void RestoreRow(std::uint8_t row);
  void SaveScreen();
  void RestoreScreen();

  // Screen and cursor.
  void SetTextMode();
  void ClearScreen();
  void SetCursorPos(std::uint8_t column, std::uint8_t row);
  void SetCursorOffset(std::uint16_t offset);
  void SetCursorColumn(std::uint8_t column);
  void SetCursorRow(std::uint8_t row);
  void SaveCursor();
  void RestoreCursor();
  void MoveCursor(std::int16_t delta);
  void NewLine();
  void NormalCursor();
  void HideCursor();
  void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
  void WaitRetrace();

  // Writers. A negative column centres the text on its row, a negative row means row 12.
  void WriteText(const ShortString& text);
  void WriteLine(const ShortString& text);
  void WriteColored(const ShortString& text, std::uint8_t color);
  void WriteLineColored(const ShortString& text, std::uint8_t color);
  void WriteAt(std::int8_t column, std::int8_t row, const ShortString& text);
  void WriteAtColored(std::int8_t column, std::int8_t row, const ShortString& text, std::uint8_t color);
  void WriteLineAtColored(std::int8_t column, std::int8_t row, const ShortString& text, std::uint8_t color);
  void WriteNumberColored(std::int32_t number, std::uint8_t color);
  void WriteNumberLineColored(std::int32_t number, std::uint8_t color);
  // The same for a stored text ("…"_k): the call passes one pointer, and the text is built here.
  void WriteText(StoredText text);
  void WriteLine(StoredText text);
  void WriteColored(StoredText text, std::uint8_t color);
  void WriteLineColored(StoredText text, std::uint8_t color);

  // Fills (they never scroll).
  void FillChars(std::uint8_t count, std::uint8_t ch);
  void FillCharsColored(std::uint8_t count, std::uint8_t ch, std::uint8_t color);
  void FillCharsAt(std::uint8_t column, std::uint8_t row, std::uint8_t count, std::uint8_t ch);
  void FillCharsAtColored(std::uint8_t column, std::uint8_t row, std::uint8_t count, std::uint8_t ch, std::uint8_t color);

  // Keyboard.
  bool KeyAvailable();
  std::uint8_t ReadKey();

  // The line editor: true on Enter, false on Escape (the text is then empty).
  bool EditLine(ShortString& text, std::uint8_t maxLength, std::uint8_t textColor, std::uint8_t fieldColor);

 private:
  // Screen offsets are ints: a position just past the screen (offset 4000) or a caller's
  // out-of-range one must not wrap before it is checked.
  int CursorOffset() const { return pc_.video.cursorRow * kRowBytes + pc_.video.cursorColumn * 2; }
  int PlaceOffset(std::int8_t column, std::int8_t row, std::size_t length) const;
  // The one procedure behind the nine writers; `line` ends with FinishLine instead of the cursor
  // just after the text.
  void Write(int offset, const ShortString& text, std::uint8_t color, bool line);
  void Fill(int offset, std::uint8_t count, std::uint8_t ch, std::uint8_t color);
  void PutCell(int offset, std::uint8_t ch, std::uint8_t color);
  void ScrollUp();
  void FinishLine(int offset);
  // Tells the renderer that text memory or the cursor changed.
  void Touched() { ++pc_.video.generation; }

  platform::Machine& pc_;
};

}  // namespace console
