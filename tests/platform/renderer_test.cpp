// The renderer's bytes: what a frame sends for a change, the colour mapping, and (through a
// small terminal model) that any run of frames leaves the terminal showing the wanted screen.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/linux/terminal/renderer.h"

namespace {

using platform::Renderer;
using platform::Video;

// With the cursor hidden, the expected strings of most tests hold only cell, colour and movement
// bytes.
Video HiddenCursorScreen() {
  Video video;
  video.SetMode3();
  // Bit 5 of the start line switches the cursor off, as 0x32 does later on.
  video.cursorStartLine = 0x20;
  return video;
}

// Each cell is two bytes, character then attribute, and a row is 160 bytes: column 10 of row 5
// lands at 820 and 821. Nothing checks the range, so callers keep to columns 0-79 and rows 0-24.
void Put(Video& v, int column, int row, char ch, std::uint8_t attribute) {
  v.memory[static_cast<std::size_t>(row * 160 + column * 2)] = static_cast<std::uint8_t>(ch);
  v.memory[static_cast<std::size_t>(row * 160 + column * 2 + 1)] = attribute;
}

// Returns the bytes of this frame alone, since the string starts empty. The renderer remembers
// what it sent before, so the result depends on every earlier call with the same renderer. An
// empty status also passes false as the third argument.
std::string Frame(Renderer& r, const Video& v, std::string_view status = {}) {
  r.SetWanted(v, status, !status.empty());
  std::string out;
  r.Frame(out);
  return out;
}

TEST(Renderer, SendsOnlyWhatChanged) {
  Video v = HiddenCursorScreen();
  Renderer r(false);
  std::string first = Frame(r, v);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(Frame(r, v), "");  // nothing changed, nothing sent

  struct Step {
    const char* what;
    std::vector<std::tuple<int, int, char, std::uint8_t>> cells;
    std::string bytes;
  };
  // The steps share one renderer and must stay in this order: each expected string starts from the
  // cursor and colours the step before left. After 'Z' in column 12 the cursor is in column 13, so
  // 'a' in column 20 needs a move of 7; that leaves it in column 21, two backspaces from 'b' in
  // column 19.
  const Step steps[] = {
      {"one cell, absolute move", {{10, 5, 'X', 0x07}}, "\x1b[6;11HX"},
      {"next cells: only the changed colour parts", {{11, 5, 'Y', 0x1E}, {12, 5, 'Z', 0x1E}}, "\x1b[93;44mYZ"},
      {"forward on the row", {{20, 5, 'a', 0x1E}}, "\x1b[7Ca"},
      {"back by backspaces; a gap in other colours is skipped", {{19, 5, 'b', 0x1E}, {22, 5, 'c', 0x1E}}, "\b\bb\x1b[2Cc"},
      {"blink and foreground only", {{23, 5, 'd', 0x9C}}, "\x1b[5;91md"},
      {"down a row, back to the left", {{0, 6, 'e', 0x9C}}, "\x1b[7He"},
      {"up one row, same column", {{1, 5, 'f', 0x9C}}, "\x1b[Af"},
      {"last column, then an absolute move", {{79, 0, 'g', 0x9C}, {0, 1, 'h', 0x9C}}, "\x1b[1;80Hg\x1b[2Hh"},
      {"back to plain grey", {{1, 1, 'i', 0x07}}, "\x1b[25;37;40mi"},
  };
  for (const Step& step : steps) {
    // All cells of a step are stored before the one frame is made, so its string covers them
    // together.
    for (auto [column, row, ch, attribute] : step.cells) Put(v, column, row, ch, attribute);
    EXPECT_EQ(Frame(r, v), step.bytes) << step.what;
  }
}

TEST(Renderer, PcColoursToAnsi) {
  // PC blue=1 green=2 red=4 to ANSI red=1 green=2 blue=4; light colours with 90-97.
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      // The background stops at 7, which leaves the blink bit clear; hence the 25 in every
      // expected string. For example, 14 on 1 gives 0x1E and "25;93;44".
      auto attribute = static_cast<std::uint8_t>(bg << 4 | fg);
      // A previous attribute of -1 matches no real one, so all three parts must come out.
      EXPECT_EQ(platform::SgrParameters(-1, attribute, false),
                "25;" + std::to_string(foreground[fg]) + ";" + std::to_string(background[bg]));
    }
  // With the last argument true, colours come as RGB values; bit 7 of 0x9E gives the leading 5.
  EXPECT_EQ(platform::SgrParameters(-1, 0x9E, true), "5;38;2;255;255;85;48;2;0;0;170");
  // Only the foreground differs between 0x1E and 0x1F, so blink and background are left out.
  EXPECT_EQ(platform::SgrParameters(0x1E, 0x1F, true), "38;2;255;255;255");
  EXPECT_EQ(platform::SgrParameters(0x1E, 0x1E, false), "");
}

TEST(Renderer, CursorFollowsTheHardwareCursor) {
  Video v = HiddenCursorScreen();
  Renderer r(false);
  // This result is dropped so that the strings below are free of the first frame's clearing and
  // drawing.
  Frame(r, v);
  v.cursorStartLine = 0x0E;  // the normal underline
  v.cursorEndLine = 0x0F;
  // Cell 163 is row 2, column 3 counted from zero, and the terminal counts from one: hence 3;4.
  v.cursorLocation = 2 * 80 + 3;
  EXPECT_EQ(Frame(r, v), "\x1b[3;4H\x1b[3 q\x1b[?25h");
  v.cursorStartLine = 0x00;  // a block
  EXPECT_EQ(Frame(r, v), "\x1b[1 q");
  // The cursor stands in column 3. Two blanks and the 'x' take it to column 6, and three
  // backspaces bring it back.
  Put(v, 5, 2, 'x', 0x07);  // drawing hides the cursor and shows it again
  // (the two blanks in between are cheaper to write again than to skip)
  EXPECT_EQ(Frame(r, v), "\x1b[?25l  x\b\b\b\x1b[?25h");
  v.cursorLocation = 2000;  // below the screen: not shown
  EXPECT_EQ(Frame(r, v), "\x1b[?25l");
  v.cursorLocation = 0;
  v.cursorStartLine = 0x32;  // switched off
  // The cursor is already hidden, so neither its new place nor its new shape is sent.
  EXPECT_EQ(Frame(r, v), "");
}

// A terminal that understands what the renderer sends, to check where the bytes land.
struct TerminalModel {
  // The 26th row holds the status line. The "?" marks a cell nothing has been written to.
  std::vector<std::string> glyphs = std::vector<std::string>(80 * 26, "?");
  std::vector<std::string> sgr = std::vector<std::string>(80 * 26, "?");
  int row = 0, column = 0;
  int fg = -1, bg = -1, blink = -1;

  // Position and colours carry over from call to call, so frames must be fed in the order they
  // were made. A failed ASSERT leaves only this function, not the calling test.
  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B) {
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        Control(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (c == '\r') {
        column = 0, ++i;
      } else if (c == '\b') {
        column = std::max(0, column - 1), ++i;
      } else {
        std::size_t used = 0;
        ASSERT_GE(platform::cp437::DecodeOne(bytes.substr(i), used), 0);
        ASSERT_LT(column, 80);
        glyphs[static_cast<std::size_t>(row * 80 + column)] = bytes.substr(i, used);
        sgr[static_cast<std::size_t>(row * 80 + column)] =
            std::to_string(fg) + "/" + std::to_string(bg) + "/" + std::to_string(blink);
        // The model stays in the last column instead of wrapping. A renderer that relied on
        // wrapping would overwrite column 79 here, and the final comparison would show it.
        column = std::min(79, column + 1);
        i += used;
      }
    }
  }
  // Splits the numbers at semicolons, so "6;11" with 'H' sets row 5, column 10. Private sequences
  // starting with '?' yield no numbers, and a missing count means 1.
  void Control(const std::string& p, char final) {
    std::vector<int> n;
    std::size_t pos = 0;
    while (pos <= p.size() && !p.empty() && p[0] != '?') {
      std::size_t end = p.find(';', pos);
      n.push_back(std::stoi(p.substr(pos, end - pos)));
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    int count = n.empty() ? 1 : n[0];
    switch (final) {
      case 'H': row = n.empty() ? 0 : n[0] - 1; column = n.size() < 2 ? 0 : n[1] - 1; break;
      case 'A': row -= count; break;
      case 'B': row += count; break;
      case 'C': column += count; break;
      case 'D': column -= count; break;
      // Clearing leaves the sgr entries alone, so a cell gets its colours only when a glyph is
      // written to it.
      case 'J': std::fill(glyphs.begin(), glyphs.end(), " "); break;
      case 'm':
        // Each number is taken by itself, which suits only the 16-colour form; in an RGB sequence
        // a 0 would be read as a reset.
        for (int v : n) {
          if (v == 0) fg = bg = blink = -1;
          else if (v == 5 || v == 25) blink = v == 5;
          else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fg = v;
          else if (v >= 40 && v <= 47) bg = v;
        }
        break;
      default: break;
    }
  }
};

TEST(Renderer, AnyRunOfFramesEndsShowingTheScreen) {
  // The fixed seed gives the same run of changes each time, so a failure can be repeated.
  std::mt19937 random(7);
  Video v = HiddenCursorScreen();
  Renderer r(false);
  TerminalModel terminal;
  for (int frame = 0; frame < 200; ++frame) {
    int changes = static_cast<int>(random() % 40);
    for (int k = 0; k < changes; ++k) {
      std::size_t cell = random() % 2000;
      // About a third of the changes go to columns 77-79, where cursor movement is most delicate.
      if (random() % 3 == 0) cell = (cell / 80) * 80 + 79 - random() % 3;  // row ends
      v.memory[cell * 2] = static_cast<std::uint8_t>(random() % 256);
      // Three attributes in four are plain grey, which mixes runs of one colour with sudden
      // changes.
      v.memory[cell * 2 + 1] = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : 0x07);
    }
    // The status line comes and goes every 25 frames, so switching it is covered too.
    terminal.Feed(Frame(r, v, frame % 50 < 25 ? std::string_view{} : std::string_view{" A: disk002"}));
  }
  terminal.Feed(Frame(r, v));
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    std::uint8_t a = v.memory[cell * 2 + 1];
    // Worked out from the bits, apart from the renderer's own mapping: 0x1E gives 90 + 3 = 93, and
    // background 40 + 4 = 44.
    int fg = (a & 8 ? 90 : 30) + (((a & 1) << 2) | (a & 2) | ((a & 4) >> 2));
    int bg = 40 + (((a & 0x10) >> 2) | ((a & 0x20) >> 4) | ((a & 0x40) >> 6));
    ASSERT_EQ(terminal.glyphs[cell], std::string(platform::cp437::Glyph(v.memory[cell * 2]))) << cell;
    ASSERT_EQ(terminal.sgr[cell], std::to_string(fg) + "/" + std::to_string(bg) + "/" + std::to_string(a >> 7))
        << cell;
  }
}

TEST(Renderer, StatusLineOnTheTwentySixthRow) {
  Video v = HiddenCursorScreen();
  Renderer r(false);
  Frame(r, v, " A: disk001");
  // Only the eleventh character differs between the two texts, so one move and one digit are
  // enough.
  std::string out = Frame(r, v, " A: disk002");
  EXPECT_EQ(out, "\x1b[26;11H2");
}

// On 24 rows the view shows 24 of the 25 rows and moves only when the cursor's row leaves it;
// the cursor is drawn where its row lies in the view.
TEST(Renderer, TwentyFourRowViewFollowsTheCursorRow) {
  Video v;
  v.SetMode3();
  // A different letter starts each row, so the first column tells which screen rows are in view.
  for (int row = 0; row < 25; ++row) Put(v, 0, row, static_cast<char>('A' + row), 0x07);
  Renderer r(false);
  TerminalModel terminal;
  struct Step {
    int cursorRow;
    int top;  // the screen row shown on the terminal's first row
  };
  // The top depends on the steps before: rows 10 and 1 keep it at 1, because rows 1-24 are already
  // in view, while row 0 pulls it back to 0.
  constexpr Step kSteps[] = {{0, 0}, {23, 0}, {24, 1}, {10, 1}, {1, 1}, {0, 0}, {24, 1}};
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.cursorRow);
    v.cursorRow = static_cast<std::uint8_t>(step.cursorRow);
    v.cursorColumn = 5;
    // The location must agree with the row and column: row 24 gives 24 * 80 + 5 = 1925.
    v.cursorLocation = static_cast<std::uint16_t>(step.cursorRow * 80 + 5);
    r.SetWanted(v, " A: disk001", false, 24);
    std::string out;
    r.Frame(out);
    terminal.Feed(out);
    for (int row = 0; row < 24; ++row) {
      EXPECT_EQ(terminal.glyphs[static_cast<std::size_t>(row * 80)], std::string(1, static_cast<char>('A' + step.top + row)));
    }
    // With the cursor on row 24 and the view starting at row 1, the terminal's cursor belongs on
    // row 23.
    EXPECT_EQ(terminal.row, step.cursorRow - step.top);
    EXPECT_EQ(terminal.column, 5);
  }
}

TEST(Renderer, FinalScreenDownToTheCursor) {
  Video v = HiddenCursorScreen();
  Put(v, 0, 0, 'A', 0x07);
  Put(v, 1, 0, 'B', 0x1E);
  for (int c = 0; c < 80; ++c) Put(v, c, 1, ' ', 0x1F);  // a band: its blanks stay
  Put(v, 0, 3, 'z', 0x07);                               // below the cursor: left out
  v.cursorRow = 2;
  v.cursorColumn = 0;
  // Every row sets its colours in full and resets them before the newline, so none carry over into
  // the next row. The blanks after 'B' are dropped, and the empty cursor row adds nothing.
  std::string band = "\x1b[25;97;44m" + std::string(80, ' ') + "\x1b[0m\n";
  EXPECT_EQ(platform::ColouredFinalScreen(v, false), "\x1b[25;37;40mA\x1b[93;44mB\x1b[0m\n" + band);
  // The text counts even though it lies right of the cursor's column, and the four blanks before
  // it are written out.
  Put(v, 4, 2, 'c', 0x07);  // the cursor's own row counts once it holds something
  EXPECT_EQ(platform::ColouredFinalScreen(v, false),
            "\x1b[25;37;40mA\x1b[93;44mB\x1b[0m\n" + band + "\x1b[25;37;40m    c\x1b[0m\n");
}

}  // namespace
