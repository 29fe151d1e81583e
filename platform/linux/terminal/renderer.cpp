#include "platform/linux/terminal/renderer.h"

#include <cstring>

#include "platform/cp437.h"

namespace platform {
namespace {

// The PC numbers its colours blue=1, green=2, red=4; ANSI red=1, green=2, blue=4.
constexpr int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

constexpr std::array<std::uint32_t, 16> kCgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The pieces below write at `p` and return the end: a frame is made of a few thousand of
// them, and the final screen is also drawn by a signal handler, where nothing may allocate.
char* PutNumber(char* p, unsigned n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) *p++ = digits[--count];
  return p;
}

char* PutText(char* p, const char* text) {
  while (*text != '\0') *p++ = *text++;
  return p;
}

char* PutGlyph(char* p, std::uint8_t code) {
  std::string_view glyph = cp437::Glyph(code);
  for (char c : glyph) *p++ = c;
  return p;
}

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }  // the screen's numbers stay under 1000

// The length of ESC [ n <final>, with a count of 1 left out.
int CsiLength(int n) { return 3 + (n != 1 ? Digits(n) : 0); }

char* PutCsi(char* p, int n, char final) {
  *p++ = '\x1b';
  *p++ = '[';
  if (n != 1) p = PutNumber(p, static_cast<unsigned>(n));
  *p++ = final;
  return p;
}

char* PutColour(char* p, int pc, bool background, bool truecolor) {
  if (truecolor) {
    std::uint32_t rgb = kCgaPalette[static_cast<std::size_t>(pc)];
    p = PutText(p, background ? "48;2;" : "38;2;");
    p = PutNumber(p, rgb >> 16);
    *p++ = ';';
    p = PutNumber(p, (rgb >> 8) & 0xFF);
    *p++ = ';';
    return PutNumber(p, rgb & 0xFF);
  }
  if (background) return PutNumber(p, static_cast<unsigned>(40 + AnsiColour(pc)));
  return PutNumber(p, static_cast<unsigned>((pc >= 8 ? 90 : 30) + AnsiColour(pc & 7)));
}

char* PutSgrParameters(char* p, int from, std::uint8_t to, bool truecolor) {
  char* const start = p;
  auto separate = [&p, start] {
    if (p != start) *p++ = ';';
  };
  bool unknown = from < 0;
  if (unknown || ((from ^ to) & 0x80)) {
    separate();
    p = PutText(p, (to & 0x80) ? "5" : "25");
  }
  if (unknown || ((from ^ to) & 0x0F)) {
    separate();
    p = PutColour(p, to & 0x0F, false, truecolor);
  }
  if (unknown || ((from ^ to) & 0x70)) {
    separate();
    p = PutColour(p, (to >> 4) & 0x07, true, truecolor);
  }
  return p;
}

// ESC [ 25 ; 38;2;255;255;255 ; 48;2;255;255;255 m at the longest.
constexpr std::size_t kLongestSgr = 48;

char* PutSgr(char* p, int from, std::uint8_t to, bool truecolor) {
  *p++ = '\x1b';
  *p++ = '[';
  p = PutSgrParameters(p, from, to, truecolor);
  *p++ = 'm';
  return p;
}

bool IsBlank(std::uint8_t ch, std::uint8_t attribute) { return (ch == 0x20 || ch == 0x00) && (attribute & 0xF0) == 0; }

// The final screen, row by row: every cell may change colour, a glyph takes up to 3 bytes, and
// the row ends with a reset and a line feed.
constexpr std::size_t kLongestFinalRow = Video::kColumns * (kLongestSgr + 3) + 5;

std::size_t FinalRowLength(const std::uint8_t* screen, std::size_t row) {
  const std::uint8_t* cells = screen + row * 2 * Video::kColumns;
  std::size_t n = Video::kColumns;
  while (n > 0 && IsBlank(cells[2 * n - 2], cells[2 * n - 1])) --n;
  return n;
}

char* PutFinalRow(char* p, const std::uint8_t* screen, std::size_t row, bool truecolor) {
  const std::uint8_t* cells = screen + row * 2 * Video::kColumns;
  int attribute = -1;
  std::size_t n = FinalRowLength(screen, row);
  for (std::size_t column = 0; column < n; ++column) {
    std::uint8_t a = cells[2 * column + 1];
    if (a != attribute) {
      p = PutSgr(p, attribute, a, truecolor);
      attribute = a;
    }
    p = PutGlyph(p, cells[2 * column]);
  }
  return PutText(p, "\x1b[0m\n");
}

}  // namespace

std::string SgrParameters(int from, std::uint8_t to, bool truecolor) {
  char parameters[kLongestSgr];
  return std::string(parameters, PutSgrParameters(parameters, from, to, truecolor));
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
  std::memcpy(wanted_.data(), video.memory.data() + 2 * top_ * kColumns, 2 * viewRows * kColumns);
  if (statusRow) {
    for (std::size_t column = 0; column < kColumns; ++column) {
      std::uint8_t* cell = &wanted_[2 * (viewRows * kColumns + column)];
      cell[0] = column < statusCp437.size() ? static_cast<std::uint8_t>(statusCp437[column]) : ' ';
      cell[1] = kStatusAttribute;
    }
  }
  bool inView = cursorRow >= top_ && cursorRow < top_ + viewRows;
  wantedCursor_ = video.CursorVisible() && inView ? static_cast<int>(video.cursorLocation - top_ * kColumns) : -1;
  // The PC draws scan lines start..end of a 16-line cell: from the upper half on, it is a block.
  wantedBlock_ = (video.cursorStartLine & 0x1F) * 2 <= (video.cursorEndLine & 0x1F);
}

void Renderer::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  // Absolute: ESC [ row ; column H, with the defaults left out. Relative from where the
  // terminal is, when that is shorter: up or down, then right, left (by backspaces when that
  // is short) or from the left edge.
  int absolute = 3 + (row != 0 || column != 0 ? Digits(row + 1) + (column != 0 ? 1 + Digits(column + 1) : 0) : 0);
  enum class Across : std::uint8_t { kStay, kRight, kBack, kLeft, kFromLeft } across = Across::kStay;
  bool relative = false;
  if (row_ >= 0 && column_ >= 0) {
    int vertical = row != row_ ? CsiLength(row < row_ ? row_ - row : row - row_) : 0;
    int horizontal = 0;
    if (column > column_) {
      across = Across::kRight;
      horizontal = CsiLength(column - column_);
    } else if (column < column_) {
      across = column_ - column <= 3 ? Across::kBack : Across::kLeft;
      horizontal = across == Across::kBack ? column_ - column : CsiLength(column_ - column);
    }
    int fromLeft = 1 + (column > 0 ? CsiLength(column) : 0);
    if (column != column_ && fromLeft < horizontal) {
      across = Across::kFromLeft;
      horizontal = fromLeft;
    }
    relative = vertical + horizontal < absolute;
  }
  char move[32];
  char* p = move;
  if (relative) {
    if (row < row_) p = PutCsi(p, row_ - row, 'A');
    if (row > row_) p = PutCsi(p, row - row_, 'B');
    switch (across) {
      case Across::kStay: break;
      case Across::kRight: p = PutCsi(p, column - column_, 'C'); break;
      case Across::kBack:
        for (int n = column_ - column; n > 0; --n) *p++ = '\b';
        break;
      case Across::kLeft: p = PutCsi(p, column_ - column, 'D'); break;
      case Across::kFromLeft:
        *p++ = '\r';
        if (column > 0) p = PutCsi(p, column, 'C');
        break;
    }
  } else {
    *p++ = '\x1b';
    *p++ = '[';
    if (row != 0 || column != 0) {
      p = PutNumber(p, static_cast<unsigned>(row + 1));
      if (column != 0) {
        *p++ = ';';
        p = PutNumber(p, static_cast<unsigned>(column + 1));
      }
    }
    *p++ = 'H';
  }
  out.append(move, static_cast<std::size_t>(p - move));
  row_ = row;
  column_ = column;
}

void Renderer::SetAttribute(std::string& out, std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  char sgr[kLongestSgr];
  out.append(sgr, static_cast<std::size_t>(PutSgr(sgr, attribute_, attribute, truecolor_) - sgr));
  attribute_ = attribute;
}

void Renderer::Frame(std::string& out) {
  if (!cleared_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    rowKnown_.fill(false);
    row_ = column_ = 0;
    attribute_ = -1;
    cleared_ = true;
  }
  bool hidCursor = false;
  constexpr std::size_t kRowBytes = 2 * kColumns;
  for (std::size_t row = 0; row < rows_; ++row) {
    const std::uint8_t* wanted = &wanted_[row * kRowBytes];
    std::uint8_t* shown = &shown_[row * kRowBytes];
    const bool known = rowKnown_[row];
    if (known && std::memcmp(wanted, shown, kRowBytes) == 0) continue;
    for (std::size_t column = 0; column < kColumns; ++column) {
      const std::uint8_t ch = wanted[2 * column], attribute = wanted[2 * column + 1];
      if (known && shown[2 * column] == ch && shown[2 * column + 1] == attribute) continue;
      if (!hidCursor && cursorShown_ != 0) {
        out += "\x1b[?25l";  // no cursor flying about while cells are drawn
        cursorShown_ = 0;
        hidCursor = true;
      }
      const int r = static_cast<int>(row), c = static_cast<int>(column);
      // A gap of up to three plain cells on the same row in the same colour is cheaper to write
      // again than to skip (ESC [ n C takes three or four bytes).
      if (r == row_ && c > column_ && c - column_ <= 3 && attribute == attribute_) {
        const std::size_t first = static_cast<std::size_t>(column_);
        bool plain = true;
        for (std::size_t j = first; j < column && plain; ++j) {
          plain = wanted[2 * j + 1] == attribute && wanted[2 * j] >= 0x20 && wanted[2 * j] < 0x7F;
        }
        if (plain) {
          for (std::size_t j = first; j < column; ++j) out += static_cast<char>(wanted[2 * j]);
          column_ = c;
        }
      }
      MoveTo(out, r, c);
      SetAttribute(out, attribute);
      char glyph[3];
      out.append(glyph, static_cast<std::size_t>(PutGlyph(glyph, ch) - glyph));
      // After the last column terminals differ (pending wrap): ask for an absolute move next.
      if (c + 1 < static_cast<int>(kColumns)) column_ = c + 1; else row_ = column_ = -1;
    }
    std::memcpy(shown, wanted, kRowBytes);
    rowKnown_[row] = true;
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

void WriteColouredFinalScreen(const std::uint8_t* screen, std::size_t cursorRow, bool truecolor,
                              void (*write)(void* context, const char* data, std::size_t size), void* context) {
  std::size_t rows = cursorRow < Video::kRows ? cursorRow : Video::kRows;
  if (rows < Video::kRows && FinalRowLength(screen, rows) > 0) ++rows;
  char buffer[2 * kLongestFinalRow];
  char* p = buffer;
  for (std::size_t row = 0; row < rows; ++row) {
    if (static_cast<std::size_t>(buffer + sizeof buffer - p) < kLongestFinalRow) {
      write(context, buffer, static_cast<std::size_t>(p - buffer));
      p = buffer;
    }
    p = PutFinalRow(p, screen, row, truecolor);
  }
  if (p != buffer) write(context, buffer, static_cast<std::size_t>(p - buffer));
}

std::string ColouredFinalScreen(const Video& video, bool truecolor) {
  std::string out;
  WriteColouredFinalScreen(video.memory.data(), video.cursorRow, truecolor,
                           [](void* context, const char* data, std::size_t size) { static_cast<std::string*>(context)->append(data, size); },
                           &out);
  return out;
}

}  // namespace platform
