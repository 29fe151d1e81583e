#include <gtest/gtest.h>

#include <optional>

#include "console/console_bench.h"
#include "support/harness.h"

namespace {

using console_test::Bench;
using console_test::Pattern;

// Key script bytes for the keys without a character (scan code + 80h).
#define HOME "\xC7"
#define UP "\xC8"
#define LEFT "\xCB"
#define RIGHT "\xCD"
#define END "\xCF"
#define DOWN "\xD0"
#define INS "\xD2"
#define DEL "\xD3"
#define ESC "\x1B"
#define BS "\x08"
#define ENTER "\r"

constexpr std::uint8_t kTextColor = 0x2F, kFieldColor = 0x1E;

enum class Ends { kEnter, kEscape, kStillEditing };

struct EditRun {
  Ends ends;
  ShortString text;
};

// Runs EditLine at (column, row); a script without Enter or Escape stops the run in the middle
// (the machine ends when the keys run out), to look at the field while it is being edited.
EditRun Edit(Bench& b, ShortString text, std::uint8_t maxLength, int column, int row) {
  b.con.SetCursorPos(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
  try {
    bool accepted = b.con.EditLine(text, maxLength, kTextColor, kFieldColor);
    return {accepted ? Ends::kEnter : Ends::kEscape, text};
  } catch (const platform::ProgramExit&) {
    return {Ends::kStillEditing, text};
  }
}

struct EditCase {
  const char* name;
  const char* preset;
  int maxLength;
  const char* keys;
  Ends ends;
  const char* text;   // the text afterwards
  const char* shown;  // what the field shows, blanks in field colour after it
  int column, row;    // the cursor afterwards
};

// Fields start at column 13 of row 5, as the installation name does.
const EditCase kEditCases[] = {
    {"TypeIntoEmptyField", "", 62, "abc", Ends::kStillEditing, "abc", "abc", 16, 5},
    {"EnterOnEmptyField", "", 62, ENTER, Ends::kEnter, "", "", 0, 6},
    {"EscapeEmptiesTheTextNotTheScreen", "", 62, "abc" ESC, Ends::kEscape, "", "abc", 0, 6},
    {"BackspaceOnFirstPosition", "abc", 62, HOME BS, Ends::kStillEditing, "abc", "abc", 13, 5},
    {"BackspaceAtTheEnd", "abc", 62, BS, Ends::kStillEditing, "ab", "ab", 15, 5},
    {"BackspaceInside", "abcd", 62, LEFT LEFT BS, Ends::kStillEditing, "acd", "acd", 14, 5},
    {"DeleteAfterTheEnd", "abc", 62, DEL, Ends::kStillEditing, "abc", "abc", 16, 5},
    {"DeleteTheLastCharacter", "abc", 62, LEFT DEL, Ends::kStillEditing, "ab", "ab", 15, 5},
    {"DeleteTheFirstCharacter", "abcd", 62, HOME DEL, Ends::kStillEditing, "bcd", "bcd", 13, 5},
    {"OverwriteInside", "abc", 62, HOME RIGHT "X", Ends::kStillEditing, "aXc", "aXc", 15, 5},
    {"OverwriteFullTextOnACharacter", "abcde", 5, HOME "X", Ends::kStillEditing, "Xbcde", "Xbcde", 14, 5},
    {"OverwriteFullTextAfterTheEnd", "abcde", 5, "X", Ends::kStillEditing, "abcde", "abcde", 18, 5},
    {"InsertInside", "abc", 62, INS HOME RIGHT "X", Ends::kStillEditing, "aXbc", "aXbc", 15, 5},
    {"InsertIntoFullText", "abcde", 5, INS HOME "X", Ends::kStillEditing, "abcde", "abcde", 13, 5},
    {"DownInOneRowGoesAfterTheText", "abc", 62, HOME DOWN "X", Ends::kStillEditing, "abcX", "abcX", 17, 5},
    {"UpInOneRowDoesNothing", "abc", 62, HOME UP "X", Ends::kStillEditing, "Xbc", "Xbc", 14, 5},
    {"LeftAtStartRightAtEnd", "abc", 62, RIGHT "d" HOME LEFT "X", Ends::kStillEditing, "Xbcd", "Xbcd", 14, 5},
    {"EndAfterHome", "abc", 62, HOME END "d" ENTER, Ends::kEnter, "abcd", "abcd", 0, 6},
    {"IgnoredKeys", "abc", 62, "\t\xBB\xC4\xC9\xD1" ENTER, Ends::kEnter, "abc", "abc", 0, 6},
    {"ControlAndExtendedCodesAreCharacters", "", 62, "\x01\x9E" ENTER, Ends::kEnter, "\x01\x9E", "\x01\x9E", 0, 6},
    {"PresetLongerThanTheFieldIsCut", "abcdefghij", 4, ENTER, Ends::kEnter, "abcd", "abcd", 0, 6},
    {"FieldEndingOnColumn79AddsNoRow", "", 67, ENTER, Ends::kEnter, "", "", 0, 6},
};

class EditKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditKeys, ChangeTextFieldAndCursor) {
  const EditCase& c = GetParam();
  Bench b(c.keys);
  b.con.CurrentColor = 0x07;
  EditRun run = Edit(b, ShortString(std::string_view(c.preset)), static_cast<std::uint8_t>(c.maxLength), 13, 5);

  EXPECT_EQ(run.ends, c.ends);
  EXPECT_EQ(harness::Str(run.text), c.text);
  std::string shown(c.shown);
  std::string field = b.Chars(5 * 160 + 26, c.maxLength);
  EXPECT_EQ(field, shown + std::string(c.maxLength - shown.size(), ' '));
  for (int i = 0; i < c.maxLength; ++i)
    ASSERT_EQ(b.pc.video.memory[5 * 160 + 26 + 2 * i + 1], i < static_cast<int>(shown.size()) ? kTextColor : kFieldColor)
        << "cell " << i;
  EXPECT_EQ(b.Attr(12, 5), 0x07);  // nothing before the field
  if (13 + c.maxLength < 80) {
    EXPECT_EQ(b.Attr(13 + c.maxLength, 5), 0x07);  // nor after it
  }
  EXPECT_EQ(b.con.cursorColumn(), c.column);
  EXPECT_EQ(b.con.cursorRow(), c.row);
  if (c.ends != Ends::kStillEditing) {
    EXPECT_EQ(b.con.CurrentColor, 0x07);
  }
}

INSTANTIATE_TEST_SUITE_P(Console, EditKeys, ::testing::ValuesIn(kEditCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(EditLine, EmptyFieldOf62IsBlueAndTypedTextGreen) {
  Bench b("ab");
  Edit(b, ShortString(), 62, 13, 5);
  EXPECT_EQ(b.con.CurrentColor, kTextColor);  // the editor's own colour while it runs
  EXPECT_EQ(b.Attr(13, 5), kTextColor);
  EXPECT_EQ(b.Attr(15, 5), kFieldColor);
  EXPECT_EQ(b.Attr(74, 5), kFieldColor);
  EXPECT_EQ(b.Attr(75, 5), 0x07);
}

TEST(EditLine, UpAndDownAcrossRowsOfALongField) {
  ShortString preset = Pattern(90);
  Bench down(HOME RIGHT DOWN);
  EditRun run = Edit(down, preset, 100, 0, 10);
  EXPECT_EQ(down.con.cursorColumn(), 1);
  EXPECT_EQ(down.con.cursorRow(), 11);

  Bench clamp(HOME RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT DOWN "X");
  run = Edit(clamp, preset, 100, 0, 10);
  EXPECT_EQ(run.text.length(), 91);  // Down from 13 stops after the text, at 91
  EXPECT_EQ(run.text[90], 'X');

  Bench up(UP "Y");
  run = Edit(up, preset, 100, 0, 10);
  EXPECT_EQ(up.con.cursorColumn(), 11);
  EXPECT_EQ(up.con.cursorRow(), 10);
  EXPECT_EQ(run.text[10], 'Y');
}

TEST(EditLine, InsertShowsABlockAndLeavesTheNormalCursor) {
  Bench during(INS);
  Edit(during, ShortString(), 10, 0, 0);
  EXPECT_EQ(during.pc.video.cursorStartLine, 0);
  EXPECT_EQ(during.pc.video.cursorEndLine, 15);

  for (const char* keys : {INS ENTER, INS INS ENTER}) {
    Bench b(keys);
    Edit(b, ShortString(), 10, 0, 0);
    EXPECT_EQ(b.pc.video.cursorStartLine, 0x0E);
    EXPECT_EQ(b.pc.video.cursorEndLine, 0x0F);
  }

  // Without Insert the editor leaves the shape as it found it.
  Bench untouched(ENTER);
  untouched.con.SetCursorShape(6, 7);
  Edit(untouched, ShortString(), 10, 0, 0);
  EXPECT_EQ(untouched.pc.video.cursorStartLine, 6);
  EXPECT_EQ(untouched.pc.video.cursorEndLine, 7);
}

TEST(EditLine, EndOfAFieldOnTheLastRow) {
  // Ending on column 79 of row 24 the cursor stands just past the screen, nothing scrolls; one
  // cell shorter, NewLine scrolls the field up a row.
  struct Case {
    int maxLength, scrolls, row;
  };
  for (const Case& c : {Case{67, 0, 25}, Case{66, 1, 24}}) {
    Bench b(ENTER);
    b.MarkRows();
    Edit(b, "ok"_t, static_cast<std::uint8_t>(c.maxLength), 13, 24);
    EXPECT_EQ(b.Scrolls(), c.scrolls);
    EXPECT_EQ(b.Chars((24 - c.scrolls) * 160 + 26, 2), "ok");
    EXPECT_EQ(b.con.cursorColumn(), 0);
    EXPECT_EQ(b.con.cursorRow(), c.row);
  }
}

TEST(EditLine, FullFieldOf255TakesNothingMoreAfterItsEnd) {
  // maxLength 0 is 255; the field covers rows 0-3 up to column 14 of row 3. After its last
  // character the cursor stands on the cell just past the field and typing does nothing.
  ShortString full = Pattern(255);
  Bench b("X" INS "Y" RIGHT "Z" LEFT INS "W" "V" ENTER);
  EditRun run = Edit(b, full, 0, 0, 0);
  ShortString expected = full.Left(254);
  expected.Append(std::uint8_t{'W'});
  EXPECT_EQ(run.ends, Ends::kEnter);
  EXPECT_EQ(run.text, expected);
  EXPECT_EQ(b.Chars(0, 256), harness::Str(expected) + " ");
  EXPECT_EQ(b.Attr(15, 3), 0x07);
  EXPECT_EQ(b.con.cursorColumn(), 0);
  EXPECT_EQ(b.con.cursorRow(), 4);

  Bench back(BS BS);
  run = Edit(back, full, 0, 0, 0);
  EXPECT_EQ(run.text, full.Left(253));
  EXPECT_EQ(back.Chars(0, 256), harness::Str(full.Left(253)) + "   ");
  EXPECT_EQ(back.Attr(14, 3), kFieldColor);
  EXPECT_EQ(back.con.cursorColumn(), 13);
  EXPECT_EQ(back.con.cursorRow(), 3);
}

}  // namespace
