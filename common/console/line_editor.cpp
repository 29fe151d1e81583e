// The line editor: one short string typed or changed in a coloured field at the cursor.
#include <algorithm>

#include "common/console/console.h"

namespace console {
namespace {

// These codes would otherwise reach the default case of EditLine and be stored as text. A typed
// character with the same code, BBh to C4h for instance, is dropped too.
bool IsIgnored(std::uint8_t code) {
  return code == key::kTab || (code >= key::kF1 && code <= key::kF10) || code == key::kPageUp ||
         code == key::kPageDown;
}

}  // namespace

// Edits `text` in place and keeps three things in step: the string, editPos and the screen cursor,
// which between keys stands editPos - 1 cells after the saved position. A maxLength of 0 means
// 255, and a longer text is cut first.
bool Console::EditLine(ShortString& text, std::uint8_t maxLength, std::uint8_t textColor, std::uint8_t fieldColor) {
  const int maxLen = maxLength == 0 ? 255 : maxLength;
  if (text.length() > maxLen) text.SetLength(static_cast<std::size_t>(maxLen));

  const std::uint8_t callerColor = CurrentColor;
  CurrentColor = textColor;
  // The start of the field: cursorToEditPos, Home and the final placement all count from it, so
  // nothing in the loop may save the cursor again.
  SaveCursor();
  WriteColored(text, textColor);
  if (text.length() < maxLen) {
    auto room = static_cast<std::uint8_t>(maxLen - text.length());
    FillCharsColored(room, ' ', fieldColor);
    MoveCursor(static_cast<std::int16_t>(-room));
  }

  // editPos counts from 1 and may reach 256 after a full field of 255: an int holds it, and a
  // full text takes no more characters, so nothing is ever stored past the text's room.
  int editPos = text.length() + 1;
  bool insertMode = false;
  bool accepted = true;

  auto length = [&] { return static_cast<int>(text.length()); };
  auto at = [&](int pos) { return static_cast<std::size_t>(pos - 1); };  // 1-based to 0-based
  // Expects the cursor on the cell of editPos; WriteText draws in CurrentColor, hence the change
  // to textColor above.
  auto writeTail = [&] {
    for (int pos = editPos; pos <= length(); ++pos) WriteText(ShortString().Append(text[at(pos)]));
  };
  auto blankCell = [&] { WriteColored(" "_k, fieldColor); };
  auto cursorToEditPos = [&](int cells) {
    RestoreCursor();
    MoveCursor(static_cast<std::int16_t>(cells));
  };
  // Drops the character at `pos`; the ones after it move one place to the left.
  auto dropAt = [&](int pos) {
    for (int i = pos; i < length(); ++i) text.Set(at(i), text[at(i + 1)]);
    text.SetLength(text.length() - 1u);
  };

  for (;;) {
    const std::uint8_t code = ReadKey();
    if (code == key::kEnter) break;
    if (code == key::kEscape) {
      text.SetLength(0);
      accepted = false;
      break;
    }
    // Enter and Escape are tested before the switch, where a break would leave only the switch and
    // not the loop.
    if (IsIgnored(code)) continue;
    switch (code) {
      case key::kInsert:
        insertMode = !insertMode;
        if (insertMode) {
          SetCursorShape(0, 15);
        } else {
          NormalCursor();
        }
        break;
      case key::kDelete:
        if (editPos <= length()) {
          dropAt(editPos);
          // With "ABCD" and editPos 2, the text is now "ACD": C and D are redrawn one cell to the
          // left, and the blank covers the old D.
          writeTail();
          blankCell();
          cursorToEditPos(editPos - 1);
        }
        break;
      case key::kBackspace:
        if (length() > 0 && editPos == length() + 1) {
          --editPos;
          text.SetLength(text.length() - 1u);
          MoveCursor(-1);
          blankCell();
          // The blank moved the cursor on by one cell, so it steps back a second time.
          MoveCursor(-1);
        } else if (editPos >= 2 && editPos <= length()) {
          dropAt(editPos - 1);
          MoveCursor(-1);
          --editPos;
          writeTail();
          blankCell();
          cursorToEditPos(editPos - 1);
        }
        break;
      case key::kRight:
        if (editPos <= length()) {
          ++editPos;
          MoveCursor(1);
        }
        break;
      case key::kLeft:
        if (editPos > 1) {
          --editPos;
          MoveCursor(-1);
        }
        break;
      case key::kUp:
        // From 81 the move lands on 1; from 80 or less there is no row above within the text.
        if (editPos > kColumns) {
          editPos -= kColumns;
          MoveCursor(-kColumns);
        }
        break;
      case key::kDown:
        if (length() > 0 && editPos != length() + 1) {
          // The step may be shorter than a row: from 10 in a text of 50 it stops at 51, so the
          // cursor is placed from the field's start.
          editPos = std::min(editPos + kColumns, length() + 1);
          cursorToEditPos(editPos - 1);
        }
        break;
      case key::kHome:
        RestoreCursor();
        editPos = 1;
        break;
      case key::kEnd:
        editPos = length() + 1;
        cursorToEditPos(length());
        break;
      default:  // every other code is a character, control and extended codes included
        if (!insertMode) {
          // A full text can still be overwritten, but not extended.
          if (editPos <= length() || length() < maxLen) {
            text.Set(at(editPos), code);
            ++editPos;
            if (length() < editPos - 1) text.SetLength(static_cast<std::size_t>(editPos - 1));
            WriteText(ShortString().Append(code));
          }
        } else if (length() < maxLen) {
          // Runs from the end so that no character is overwritten before it has moved: "ABC" with
          // X at 2 becomes "AXBC".
          for (int i = length(); i >= editPos; --i) text.Set(at(i + 1), text[at(i)]);
          text.Set(at(editPos), code);
          text.SetLength(text.length() + 1u);
          writeTail();
          cursorToEditPos(editPos);
          ++editPos;
        }
        break;
    }
  }

  CurrentColor = callerColor;
  // Leaves the cursor after the whole field, whatever the text's length; a field ending exactly at
  // a row's end is already on a new line.
  RestoreCursor();
  MoveCursor(static_cast<std::int16_t>(maxLen));
  if (cursorColumn() != 0) NewLine();
  if (insertMode) NormalCursor();
  return accepted;
}

}  // namespace console
