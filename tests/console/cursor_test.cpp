/*
 * Moves the console cursor, changes its shape and blanks or restores the screen, then compares the
 * console's own column and row with the cursor location held by the machine's video state. Each
 * test builds a fresh Bench, so no cursor or screen state carries over. The screen tests mark the
 * rows first, so that scrolled, cleared and restored cells can be told apart by character and
 * colour.
 */
#include <gtest/gtest.h>

#include "console/console_bench.h"

namespace {

using console_test::Bench;

struct MoveCase {
  int column, row, delta;
  int toColumn, toRow;
};

// Cells count as row * 80 + column: from (0,3) by 85 is 240 + 85 = 325, which is column 5 of row
// 4.
constexpr MoveCase kMoveCases[] = {
    {79, 5, 1, 0, 6},      // forward off a row end
    {0, 5, -1, 79, 4},     // back off a row start
    {0, 3, 85, 5, 4},      // more than a row forward
    {10, 5, -170, 0, 3},   // two rows back
    {79, 24, 1, 0, 25},    // onto the cell just past the screen
    {40, 10, 0, 40, 10},
    {5, 0, -10, 0, 0},     // before the top left corner stops there
};

TEST(Cursor, MoveCursorInReadingOrder) {
  for (const MoveCase& c : kMoveCases) {
    Bench b;
    b.con.SetCursorPos(static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row));
    b.con.MoveCursor(static_cast<std::int16_t>(c.delta));
    SCOPED_TRACE(testing::Message() << "from " << c.column << "," << c.row << " by " << c.delta);
    EXPECT_EQ(b.con.cursorColumn(), c.toColumn);
    EXPECT_EQ(b.con.cursorRow(), c.toRow);
    EXPECT_EQ(b.pc.video.cursorLocation, c.toRow * 80 + c.toColumn);
  }
}

TEST(Cursor, PositionsWriteBothBytesAndTheHardwareCursor) {
  Bench b;
  b.con.SetCursorPos(17, 9);
  EXPECT_EQ(b.pc.video.cursorLocation, 9 * 80 + 17);
  // The column and row setters clamp to the screen, 200 to 79 and 30 to 24, and leave the other
  // coordinate alone.
  b.con.SetCursorColumn(200);
  EXPECT_EQ(b.con.cursorColumn(), 79);
  EXPECT_EQ(b.con.cursorRow(), 9);
  b.con.SetCursorRow(30);
  EXPECT_EQ(b.con.cursorColumn(), 79);
  EXPECT_EQ(b.con.cursorRow(), 24);
  EXPECT_EQ(b.pc.video.cursorLocation, 24 * 80 + 79);
  // Offsets count bytes, two a cell, while the hardware location counts cells: 494 becomes 247.
  b.con.SetCursorOffset(3 * 160 + 2 * 7);
  EXPECT_EQ(b.con.cursorColumn(), 7);
  EXPECT_EQ(b.con.cursorRow(), 3);
  EXPECT_EQ(b.pc.video.cursorLocation, 3 * 80 + 7);

  b.con.SaveCursor();
  b.con.SetCursorPos(0, 0);
  b.con.RestoreCursor();
  EXPECT_EQ(b.con.cursorColumn(), 7);
  EXPECT_EQ(b.con.cursorRow(), 3);
}

TEST(Cursor, NewLineScrollsFromTheLastRow) {
  Bench b;
  b.MarkRows();
  b.con.SetCursorPos(30, 10);
  b.con.NewLine();
  EXPECT_EQ(b.con.cursorColumn(), 0);
  EXPECT_EQ(b.con.cursorRow(), 11);
  // Row 24 has no row below it, so the screen moves up instead of the cursor, and the new bottom
  // row is blank in 07h, not in the 70h of MarkRows.
  b.con.SetCursorPos(30, 24);
  b.con.NewLine();
  EXPECT_EQ(b.Scrolls(), 1);
  EXPECT_EQ(b.Row(24), std::string(80, ' '));
  EXPECT_EQ(b.Attr(40, 24), 0x07);
  EXPECT_EQ(b.con.cursorRow(), 24);
}

TEST(Cursor, ShapesThroughTheCrtController) {
  Bench b;
  b.con.SetCursorShape(0, 15);
  EXPECT_EQ(b.pc.video.cursorStartLine, 0);
  EXPECT_EQ(b.pc.video.cursorEndLine, 15);
  b.con.HideCursor();
  EXPECT_EQ(b.pc.video.cursorStartLine, 0x32);
  EXPECT_EQ(b.pc.video.cursorEndLine, 15);
  EXPECT_FALSE(b.pc.video.CursorVisible());
  b.con.NormalCursor();
  EXPECT_EQ(b.pc.video.cursorStartLine, 0x0E);
  EXPECT_EQ(b.pc.video.cursorEndLine, 0x0F);
}

TEST(Screen, ClearScreenAndTextModeBlankIn07) {
  for (bool textMode : {false, true}) {
    Bench b;
    b.MarkRows();
    // A colour other than 07h shows that blanking ignores CurrentColor, and that SetTextMode
    // resets it while ClearScreen keeps it.
    b.con.CurrentColor = 0x4F;
    b.con.SetCursorPos(12, 12);
    if (textMode) {
      b.con.SetTextMode();
    } else {
      b.con.ClearScreen();
    }
    for (int row = 0; row < 25; ++row) {
      ASSERT_EQ(b.Row(row), std::string(80, ' '));
      for (int column = 0; column < 80; ++column) ASSERT_EQ(b.Attr(column, row), 0x07);
    }
    EXPECT_EQ(b.con.cursorColumn(), 0);
    EXPECT_EQ(b.con.cursorRow(), 0);
    EXPECT_EQ(b.pc.video.cursorLocation, 0);
    EXPECT_EQ(b.con.CurrentColor, textMode ? 0x07 : 0x4F);
  }
}

TEST(Screen, RowAndScreenCopiesInTheHiddenPage) {
  Bench b;
  b.MarkRows();
  b.con.SaveRow(3);
  EXPECT_EQ(b.Chars(4000 + 3 * 160, 2), "d.");
  // The next row of the hidden page is still zero, so SaveRow did not run on past its own row.
  EXPECT_EQ(b.Chars(4000 + 4 * 160, 1), std::string(1, '\0'));
  b.con.FillCharsAt(0, 3, 80, '#');
  b.con.RestoreRow(3);
  EXPECT_EQ(b.Char(0, 3), 'd');
  EXPECT_EQ(b.Attr(0, 3), 0x70);

  b.con.SaveScreen();
  b.con.ClearScreen();
  b.con.RestoreScreen();
  EXPECT_EQ(b.Char(0, 23), 'x');
  EXPECT_EQ(b.Char(5, 24), '.');
}

}  // namespace
