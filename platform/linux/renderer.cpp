/*
 * Turns the PC's text screen into escape sequences, sending only what changed since the last
 * frame. SetWanted copies the video memory into wanted_, one cell per 16-bit value, and Frame
 * compares it with shown_, then writes the cells that differ through MoveTo and SetAttribute.
 * Those two rely on row_, column_ and attribute_ matching the terminal's real state, so whatever
 * is written must keep them in step. SetWanted comes before Frame. ColouredFinalScreen stands
 * apart: it keeps no state and gives plain coloured lines.
 */
#include "platform/linux/renderer.h"

#include <cstdio>

#include "platform/cp437.h"

namespace platform {
namespace {

// The PC numbers its colours blue=1, green=2, red=4; ANSI red=1, green=2, blue=4.
constexpr int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Indexed by the PC's colour number, as 0xRRGGBB; used for truecolor terminals alone.
constexpr std::array<std::uint32_t, 16> kCgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void AppendNumber(std::string& out, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", n);
  out += digits;
}

// `pc` is 0 to 15 for the text but 0 to 7 for the background, whose fourth bit is the blink.
// Without truecolor, light red (12) gives 90 + AnsiColour(4) = 91, and blue (1) as a background
// gives 40 + 4 = 44.
void AppendColour(std::string& out, int pc, bool background, bool truecolor) {
  if (truecolor) {
    std::uint32_t rgb = kCgaPalette[static_cast<std::size_t>(pc)];
    out += background ? "48;2;" : "38;2;";
    AppendNumber(out, static_cast<int>(rgb >> 16));
    out += ';';
    AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    AppendNumber(out, static_cast<int>(rgb & 0xFF));
  } else if (background) {
    AppendNumber(out, 40 + AnsiColour(pc));
  } else {
    AppendNumber(out, (pc >= 8 ? 90 : 30) + AnsiColour(pc & 7));
  }
}

// A count of 1 is the terminal's default and is left out, which saves a byte.
void AppendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final;
}

// The text colour doesn't count, since nothing of it shows; a background colour or the blink bit
// makes the cell worth keeping.
bool IsBlank(std::uint8_t ch, std::uint8_t attribute) { return (ch == 0x20 || ch == 0x00) && (attribute & 0xF0) == 0; }

}  // namespace

// The parameters that lead from one attribute to another: blink (bit 7), text (bits 0-3),
// background (bits 4-6), each only when it differs. From 07h to 1Fh gives "97;44". A negative
// `from` is an unknown state and sets all three. Equal attributes give an empty string.
std::string SgrParameters(int from, std::uint8_t to, bool truecolor) {
  std::string parts;
  auto add = [&parts] { if (!parts.empty()) parts += ';'; };
  bool unknown = from < 0;
  if (unknown || ((from ^ to) & 0x80)) {
    add();
    parts += (to & 0x80) ? "5" : "25";
  }
  if (unknown || ((from ^ to) & 0x0F)) {
    add();
    AppendColour(parts, to & 0x0F, false, truecolor);
  }
  if (unknown || ((from ^ to) & 0x70)) {
    add();
    AppendColour(parts, (to >> 4) & 0x07, true, truecolor);
  }
  return parts;
}

void Renderer::SetWanted(const Video& video, std::string_view statusCp437, bool statusRow, std::size_t viewRows) {
  std::size_t rows = viewRows + (statusRow ? 1 : 0);
  if (rows != rows_) Invalidate();  // a status line that goes away must be wiped
  rows_ = rows;
  // A view of 24 rows moves only when the cursor's row leaves it (row 0 or 24), so a prompt at
  // the bottom and the text above it stay still while the program works.
  std::size_t cursorRow = video.cursorLocation / Video::kColumns;
  if (viewRows == Video::kRows || cursorRow == 0) top_ = 0;
  else if (cursorRow == Video::kRows - 1) top_ = 1;
  for (std::size_t i = 0; i < viewRows * kColumns; ++i) {
    std::size_t cell = i + top_ * kColumns;
    // Character in the low byte, attribute in the high one: a white 'A' on blue is 1F41h. Frame
    // takes them apart the same way.
    wanted_[i] = static_cast<std::uint16_t>(video.memory[2 * cell] | (video.memory[2 * cell + 1] << 8));
  }
  if (statusRow) {
    for (std::size_t column = 0; column < kColumns; ++column) {
      // A short status is filled up with spaces, a long one is cut at the last column.
      std::uint8_t ch = column < statusCp437.size() ? static_cast<std::uint8_t>(statusCp437[column]) : ' ';
      wanted_[viewRows * kColumns + column] = static_cast<std::uint16_t>(ch | (kStatusAttribute << 8));
    }
  }
  bool inView = cursorRow >= top_ && cursorRow < top_ + viewRows;
  // An index into the view, not the PC's screen: the rows scrolled off the top are taken away. -1
  // hides the cursor.
  wantedCursor_ = video.CursorVisible() && inView ? static_cast<int>(video.cursorLocation - top_ * kColumns) : -1;
  // The PC draws scan lines start..end of a 16-line cell: from the upper half on, it is a block.
  wantedBlock_ = (video.cursorStartLine & 0x1F) * 2 <= (video.cursorEndLine & 0x1F);
}

// Builds the absolute move and the relative ones, and sends the shortest. From row 9, column 10 to
// row 10, column 0, ESC [ 11 H takes 5 bytes, while ESC [ B and a carriage return take 4 and win.
void Renderer::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  // Absolute: ESC [ row ; column H, with the defaults left out.
  std::string best = "\x1b[";
  if (row != 0 || column != 0) {
    AppendNumber(best, row + 1);
    if (column != 0) {
      best += ';';
      AppendNumber(best, column + 1);
    }
  }
  best += 'H';
  // A negative position is unknown, so only the absolute move can be trusted.
  if (row_ >= 0 && column_ >= 0) {
    std::string vertical;
    if (row < row_) AppendCsi(vertical, row_ - row, 'A');
    if (row > row_) AppendCsi(vertical, row - row_, 'B');
    std::string horizontal;
    if (column > column_) AppendCsi(horizontal, column - column_, 'C');
    if (column < column_) {
      if (column_ - column <= 3) horizontal.assign(static_cast<std::size_t>(column_ - column), '\b');
      else AppendCsi(horizontal, column_ - column, 'D');
    }
    std::string fromLeft = "\r";
    if (column > 0) AppendCsi(fromLeft, column, 'C');
    if (column != column_ && fromLeft.size() < horizontal.size()) horizontal = fromLeft;
    if (vertical.size() + horizontal.size() < best.size()) best = vertical + horizontal;
  }
  out += best;
  row_ = row;
  column_ = column;
}

void Renderer::SetAttribute(std::string& out, std::uint8_t attribute) {
  // Needed for more than speed: equal attributes give no parameters, and a bare ESC [ m would
  // reset the colours.
  if (attribute_ == attribute) return;
  out += "\x1b[";
  out += SgrParameters(attribute_, attribute, truecolor_);
  out += 'm';
  attribute_ = attribute;
}

void Renderer::Frame(std::string& out) {
  if (!cleared_) {
    // Colours are reset before the wipe, as many terminals clear with the current background. The
    // cursor ends at the top left, as recorded below.
    out += "\x1b[0m\x1b[H\x1b[2J";
    shown_.fill(-1);
    row_ = column_ = 0;
    attribute_ = -1;
    cleared_ = true;
  }
  bool hidCursor = false;
  const std::size_t cells = rows_ * kColumns;
  for (std::size_t i = 0; i < cells; ++i) {
    if (shown_[i] == wanted_[i]) continue;
    if (!hidCursor && cursorShown_ != 0) {
      out += "\x1b[?25l";  // no cursor flying about while cells are drawn
      cursorShown_ = 0;
      hidCursor = true;
    }
    int row = static_cast<int>(i / kColumns), column = static_cast<int>(i % kColumns);
    auto attribute = static_cast<std::uint8_t>(wanted_[i] >> 8);
    // A short gap on the same row in the same colour is cheaper to write again than to skip.
    if (row == row_ && column > column_ && column - column_ <= 4 && attribute == attribute_) {
      // The cells of the gap were passed over as unchanged, so shown_ already holds them.
      std::size_t first = i - static_cast<std::size_t>(column - column_);
      std::string again;
      bool plain = true;
      for (std::size_t j = first; j < i && plain; ++j) {
        // Printable ASCII only: one byte each, and the same in code page 437 and UTF-8.
        plain = (wanted_[j] >> 8) == attribute && (wanted_[j] & 0xFF) >= 0x20 && (wanted_[j] & 0xFF) < 0x7F;
        again += static_cast<char>(wanted_[j] & 0xFF);
      }
      if (plain && again.size() < (again.size() == 1 ? 3u : 4u)) {  // what ESC [ n C would take
        out += again;
        column_ = column;
      }
    }
    // Writes nothing when the gap was just filled, the position being reached already.
    MoveTo(out, row, column);
    SetAttribute(out, attribute);
    out += cp437::Glyph(static_cast<std::uint8_t>(wanted_[i] & 0xFF));
    shown_[i] = wanted_[i];
    // After the last column terminals differ (pending wrap): ask for an absolute move next.
    if (column + 1 < static_cast<int>(kColumns)) column_ = column + 1; else row_ = column_ = -1;
  }
  if (wantedCursor_ >= 0) {
    MoveTo(out, wantedCursor_ / static_cast<int>(kColumns), wantedCursor_ % static_cast<int>(kColumns));
    if (blockShape_ != static_cast<int>(wantedBlock_)) {
      out += wantedBlock_ ? "\x1b[1 q" : "\x1b[3 q";  // blinking block / blinking underline
      blockShape_ = wantedBlock_;
    }
    if (cursorShown_ != 1) {
      out += "\x1b[?25h";
      cursorShown_ = 1;
    }
  } else if (cursorShown_ != 0) {
    out += "\x1b[?25l";
    cursorShown_ = 0;
  }
}

// Keeps the rows above the cursor's, plus the cursor's own when it holds something, each without
// its trailing blanks.
std::string ColouredFinalScreen(const Video& video, bool truecolor) {
  std::size_t rows = video.cursorRow < Video::kRows ? video.cursorRow : Video::kRows;
  auto length = [&video](std::size_t row) {
    std::size_t n = Video::kColumns;
    while (n > 0 && IsBlank(video.CharAt(n - 1, row), video.AttrAt(n - 1, row))) --n;
    return n;
  };
  if (rows < Video::kRows && length(rows) > 0) ++rows;
  std::string out;
  for (std::size_t row = 0; row < rows; ++row) {
    // Each row ends with a reset, so the next must set its colours in full.
    int attribute = -1;
    std::size_t n = length(row);
    for (std::size_t column = 0; column < n; ++column) {
      std::uint8_t a = video.AttrAt(column, row);
      if (a != attribute) {
        out += "\x1b[";
        out += SgrParameters(attribute, a, truecolor);
        out += 'm';
        attribute = a;
      }
      out += cp437::Glyph(video.CharAt(column, row));
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace platform
