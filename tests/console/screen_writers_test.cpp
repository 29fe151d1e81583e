/*
 * Drives the console's text, line, number and fill writers and compares video memory and the
 * cursor with worked-out results. Each test starts from a fresh Bench, so nothing carries over
 * between them. Memory is read as 80 by 25 cells of two bytes, character then attribute, so a cell
 * lies at row * 160 + column * 2 and the screen ends at 4000. The recurring rule is that filling
 * the last cell leaves the cursor at column 0 of row 25, below the screen, and a later write does
 * the scrolling.
 */
#include <gtest/gtest.h>

#include <climits>

#include "console/console_bench.h"
#include "support/harness.h"

namespace {

using console_test::Bench;
using console_test::Pattern;

enum class Op { kText, kLine };

// One write and its expected outcome. Row 25 is a valid value both for the start and for the
// cursor afterwards: it means just below the last visible row.
struct WriteCase {
  const char* name;
  Op op;
  int column, row, length;
  int scrolls;
  int cursorColumn, cursorRow;
};

// Every case writes Pattern(length) in 1Eh with CurrentColor 4Fh; character j must end at the
// start offset + 2j, moved up one row per scroll, and every scrolled-in cell is a 07h blank.
constexpr WriteCase kWriteCases[] = {
    {"EightyFromRow24FitsExactly", Op::kText, 0, 24, 80, 0, 0, 25},
    {"OneMoreAfterTheLastCell", Op::kText, 0, 25, 1, 1, 1, 24},
    {"OneHundredSixtyFromRow24", Op::kText, 0, 24, 160, 2, 0, 24},
    {"FullTextFromRow24", Op::kText, 0, 24, 255, 3, 15, 24},
    {"TextCrossingTheLastCell", Op::kText, 70, 24, 20, 1, 10, 24},
    {"LineOfEightyAtRow5", Op::kLine, 0, 5, 80, 0, 0, 6},
    {"LineOfTenAtRow24", Op::kLine, 0, 24, 10, 1, 0, 24},
    {"LineOfEightyAtRow24StaysBelow", Op::kLine, 0, 24, 80, 0, 0, 25},
    {"EmptyLineAtColumn0", Op::kLine, 0, 5, 0, 0, 0, 6},
    {"EmptyLineAtColumn10", Op::kLine, 10, 5, 0, 0, 0, 6},
    {"EmptyLineAtRow24", Op::kLine, 0, 24, 0, 1, 0, 24},
};

class WriteEdges : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteEdges, PlacesScrollsAndLeavesTheCursor) {
  const WriteCase& c = GetParam();
  Bench b;
  b.MarkRows();
  b.con.CurrentColor = 0x4F;
  b.con.SetCursorPos(static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row));
  ShortString text = Pattern(static_cast<std::size_t>(c.length));
  if (c.op == Op::kText) {
    b.con.WriteColored(text, 0x1E);
  } else if (c.length == 0) {
    b.con.WriteLine(text);  // the empty case is WriteLine's own
  } else {
    b.con.WriteLineColored(text, 0x1E);
  }

  EXPECT_EQ(b.Scrolls(), c.scrolls);
  // Scrolling carries the text up with the rest of the screen, 160 bytes a row. For 255 characters
  // from row 24 with 3 scrolls, the text starts at 3840 - 480 = 3360 and ends before 3870.
  int start = c.row * 160 + c.column * 2 - 160 * c.scrolls;
  for (int j = 0; j < c.length; ++j) {
    ASSERT_EQ(b.pc.video.memory[start + 2 * j], text[j]) << "character " << j;
    ASSERT_EQ(b.pc.video.memory[start + 2 * j + 1], 0x1E) << "character " << j;
  }
  // Covers the rows that scrolling brought in at the bottom; with no scrolls the loop does not
  // run.
  for (int offset = 4000 - 160 * c.scrolls; offset < 4000; offset += 2) {
    // The text itself may reach into those rows. Twenty characters from column 70 end up at 3820
    // to 3859, so the ten from 3840 on are skipped here.
    if (offset >= start && offset < start + 2 * c.length) continue;
    ASSERT_EQ(b.pc.video.memory[offset], ' ') << "offset " << offset;
    ASSERT_EQ(b.pc.video.memory[offset + 1], 0x07) << "offset " << offset;
  }
  EXPECT_EQ(b.con.cursorColumn(), c.cursorColumn);
  EXPECT_EQ(b.con.cursorRow(), c.cursorRow);
  // The hardware cursor counts cells, not bytes; row 25, column 0 gives 2000, one past the last
  // visible cell.
  EXPECT_EQ(b.pc.video.cursorLocation, c.cursorRow * 80 + c.cursorColumn);
  // A colour passed to a writer applies to that call alone and must not replace CurrentColor.
  EXPECT_EQ(b.con.CurrentColor, 0x4F);
}

INSTANTIATE_TEST_SUITE_P(Console, WriteEdges, ::testing::ValuesIn(kWriteCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Reaches row 25 by writing rather than by SetCursorPos. The full row must move up exactly once,
// to row 23, when the next character arrives.
TEST(Writers, TextOnTheLastCellThenOneCharacterScrollsOnce) {
  Bench b;
  b.con.SetCursorPos(0, 24);
  b.con.WriteText(Pattern(80));
  b.con.WriteText("Z"_t);
  EXPECT_EQ(b.Row(23), harness::Str(Pattern(80)));
  EXPECT_EQ(b.Char(0, 24), 'Z');
  EXPECT_EQ(b.Attr(0, 24), 0x07);
  EXPECT_EQ(b.con.cursorColumn(), 1);
  EXPECT_EQ(b.con.cursorRow(), 24);
}

// A coordinate of -1 centres on that axis only. Four characters start at (80 - 4) / 2 = 38; three
// also start at 38, because 38.5 is rounded down, and so end at 41.
TEST(Writers, CentreColumnAndRow) {
  struct Case {
    ShortString text;
    int endColumn;
  };
  for (const Case& c : {Case{"abcd"_t, 42}, Case{"abc"_t, 41}}) {
    Bench b;
    b.con.WriteAtColored(-1, -1, c.text, 0x2F);
    EXPECT_EQ(b.Chars(12 * 160 + 38 * 2, c.text.length()), harness::Str(c.text));
    EXPECT_EQ(b.Attr(38, 12), 0x2F);
    EXPECT_EQ(b.con.cursorColumn(), c.endColumn);
    EXPECT_EQ(b.con.cursorRow(), 12);
  }
  Bench b;
  b.con.CurrentColor = 0x0A;
  b.con.WriteAt(5, -1, "x"_t);
  EXPECT_EQ(b.Char(5, 12), 'x');
  EXPECT_EQ(b.Attr(5, 12), 0x0A);
  b.con.WriteLineAtColored(-1, 3, "abcd"_t, 0x0F);
  EXPECT_EQ(b.Chars(3 * 160 + 38 * 2, 4), "abcd");
  EXPECT_EQ(b.con.cursorColumn(), 0);
  EXPECT_EQ(b.con.cursorRow(), 4);
}

TEST(Writers, ControlBytesAreGlyphsInOneCell) {
  Bench b;
  b.con.SetCursorPos(0, 3);
  b.con.WriteText(ShortString(std::string_view("a\r\n\b\tb")));
  EXPECT_EQ(b.Chars(3 * 160, 6), "a\r\n\b\tb");
  EXPECT_EQ(b.con.cursorColumn(), 6);
  EXPECT_EQ(b.con.cursorRow(), 3);
}

TEST(Writers, NumbersInDecimal) {
  struct Case {
    std::int32_t number;
    const char* digits;
  };
  // INT32_MIN is the edge case: its magnitude, 2147483648, does not fit in an int32_t, so plain
  // negation would overflow.
  for (const Case& c : {Case{-905, "-905"}, Case{0, "0"}, Case{INT32_MIN, "-2147483648"}, Case{INT32_MAX, "2147483647"}}) {
    Bench b;
    b.con.SetCursorPos(3, 2);
    b.con.WriteNumberColored(c.number, 0x0A);
    auto n = static_cast<int>(std::string_view(c.digits).size());
    // The extra cell must still be blank: the number is written without padding or a trailing
    // character.
    EXPECT_EQ(b.Chars(2 * 160 + 6, n + 1), std::string(c.digits) + " ");
    EXPECT_EQ(b.Attr(3, 2), 0x0A);
    EXPECT_EQ(b.con.cursorColumn(), 3 + n);
    b.con.WriteNumberLineColored(c.number, 0x0C);
    // The second number continues where the first ended, at column 3 + n, hence 2 * n bytes
    // further on.
    EXPECT_EQ(b.Chars(2 * 160 + 6 + 2 * n, n), c.digits);
    EXPECT_EQ(b.con.cursorColumn(), 0);
    EXPECT_EQ(b.con.cursorRow(), 3);
  }
}

TEST(Fills, TwoRowsOfBlanksInCurrentColor) {
  Bench b;
  // Sets character bytes only, directly in memory, so the cursor stays put and rows 6 and 9 can
  // show whether the fill overran.
  for (std::size_t i = 0; i < 4000; i += 2) b.pc.video.memory[i] = 'x';
  b.con.CurrentColor = 0x1F;
  b.con.SetCursorPos(0, 7);
  b.con.FillChars(160, ' ');
  EXPECT_EQ(b.Row(6), std::string(80, 'x'));
  EXPECT_EQ(b.Row(7) + b.Row(8), std::string(160, ' '));
  EXPECT_EQ(b.Attr(0, 7), 0x1F);
  EXPECT_EQ(b.Attr(79, 8), 0x1F);
  EXPECT_EQ(b.Row(9), std::string(80, 'x'));
  EXPECT_EQ(b.con.cursorColumn(), 0);
  EXPECT_EQ(b.con.cursorRow(), 9);
}

TEST(Fills, EndOnTheLastCellWithoutScrolling) {
  Bench b;
  b.MarkRows();
  b.con.FillCharsAtColored(70, 24, 10, '#', 0x2F);
  EXPECT_EQ(b.Scrolls(), 0);
  EXPECT_EQ(b.Chars(24 * 160 + 140, 10), std::string(10, '#'));
  EXPECT_EQ(b.Attr(79, 24), 0x2F);
  EXPECT_EQ(b.con.cursorColumn(), 0);
  EXPECT_EQ(b.con.cursorRow(), 25);
  EXPECT_EQ(b.Byte(4000), 0);  // the hidden page is not touched

  b.con.CurrentColor = 0x30;
  b.con.FillCharsAt(5, 2, 3, '=');
  EXPECT_EQ(b.Chars(2 * 160 + 10, 3), "===");
  EXPECT_EQ(b.Attr(7, 2), 0x30);
  b.con.SetCursorPos(9, 9);
  // A count of zero must neither touch the cell nor move the cursor.
  b.con.FillCharsColored(0, '*', 0x4F);
  EXPECT_EQ(b.Char(9, 9), '.');
  EXPECT_EQ(b.con.cursorColumn(), 9);
  EXPECT_EQ(b.con.cursorRow(), 9);
}

// Only an increase is required, not a particular step, so a writer may raise the counter more than
// once per call.
TEST(Writers, ChangesCountAsNewFrames) {
  Bench b;
  std::uint64_t before = b.pc.video.generation;
  b.con.WriteText("a"_t);
  EXPECT_GT(b.pc.video.generation, before);
  before = b.pc.video.generation;
  b.con.FillChars(1, 'b');
  EXPECT_GT(b.pc.video.generation, before);
}

}  // namespace
