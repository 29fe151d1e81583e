/*
 * Turns a terminal capture with SGR colour sequences into rows of cells, each one character with
 * its PC attribute byte. The constructor walks the capture once: SGR sequences change the pen, and
 * each character is stored with the pen's attribute at that point. The text lookups go through
 * Find, which matches bytes inside a single row and gives back a cell position, so a text spread
 * over two rows is not found.
 */
#include "e2e/styled_screen.h"

#include <array>
#include <cstdlib>

namespace e2e {
namespace {

// ANSI numbers its colours red=1, green=2, blue=4; the PC blue=1, green=2, red=4.
constexpr int PcColour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

// The order is that of the PC colour numbers, since FromRgb returns the index itself as the
// colour.
constexpr std::array<std::uint32_t, 16> kCgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Only an exact match counts: (0xFF, 0x55, 0x55) gives 12, while a shade outside the palette gives
// -1.
int FromRgb(int r, int g, int b) {
  std::uint32_t rgb = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
  for (int i = 0; i < 16; ++i)
    if (kCgaPalette[static_cast<std::size_t>(i)] == rgb) return i;
  return -1;
}

// The defaults, 7 on 0, give attribute 0x07; a reset goes back to them.
struct Pen {
  int foreground = 7, background = 0;
  bool blink = false;

  void Apply(const std::vector<int>& p) {
    if (p.empty()) *this = Pen{};
    for (std::size_t i = 0; i < p.size(); ++i) {
      int n = p[i];
      if (n == 0) *this = Pen{};
      else if (n == 5) blink = true;
      else if (n == 25) blink = false;
      else if (n >= 30 && n <= 37) foreground = PcColour(n - 30);
      else if (n >= 90 && n <= 97) foreground = 8 + PcColour(n - 90);
      else if (n == 39) foreground = 7;
      else if (n >= 40 && n <= 47) background = PcColour(n - 40);
      else if (n >= 100 && n <= 107) background = PcColour(n - 100);
      else if (n == 49) background = 0;
      else if ((n == 38 || n == 48) && i + 1 < p.size()) {
        // Stays -1 for a colour with no PC number, and the pen then keeps the one it had.
        int colour = -1;
        if (p[i + 1] == 5 && i + 2 < p.size()) {
          int index = p[i + 2];
          colour = index < 8 ? PcColour(index) : index < 16 ? 8 + PcColour(index - 8) : -1;
          // Steps over the operands; otherwise the 5 in 38;5;1 would be read again as "blink".
          i += 2;
        } else if (p[i + 1] == 2 && i + 4 < p.size()) {
          colour = FromRgb(p[i + 2], p[i + 3], p[i + 4]);
          i += 4;
        }
        if (colour >= 0) (n == 38 ? foreground : background) = colour;
      }
    }
  }

  // Bit 7 is the blinking, so the background keeps three bits. For 46;97 the background is
  // PcColour(6) = 3 and the foreground 8 + PcColour(7) = 15, hence 0x3F.
  std::uint8_t Attribute() const {
    return static_cast<std::uint8_t>((blink ? 0x80 : 0) | ((background & 7) << 4) | (foreground & 15));
  }
};

}  // namespace

StyledScreen::StyledScreen(const std::string& captured) {
  Pen pen;  // capture-pane carries the colours over from one row to the next
  rows_.emplace_back();
  for (std::size_t i = 0; i < captured.size();) {
    unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      rows_.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      // A CSI sequence runs up to its final byte, 0x40 to 0x7E; those that end in something other
      // than 'm' are skipped without touching the pen.
      std::size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        std::vector<int> parameters;
        std::string text = captured.substr(i + 2, end - i - 2);
        // With <= an empty text still yields one parameter, 0, so that a bare ESC[m resets the
        // pen.
        for (std::size_t at = 0; at <= text.size();) {
          std::size_t next = text.find_first_of(";:", at);
          if (next == std::string::npos) next = text.size();
          parameters.push_back(std::atoi(text.substr(at, next - at).c_str()));
          at = next + 1;
        }
        pen.Apply(parameters);
      }
      i = end + 1;
    } else if (c == 0x1B) {
      i += 2;  // another escape: nothing that colours a cell
    } else {
      // The lead byte tells the UTF-8 length (0xC3 of "é": 2, 0xE2 of "└": 3), so that a column
      // counts characters and not bytes.
      std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      rows_.back().push_back({captured.substr(i, length), pen.Attribute()});
      i += length;
    }
  }
}

// `last` reverses only the order of the rows; within a row the leftmost match is still the one
// returned.
bool StyledScreen::Find(const std::string& text, std::size_t& row, std::size_t& column, bool last) const {
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    std::size_t r = last ? rows_.size() - 1 - k : k;
    std::string line;
    std::vector<std::size_t> cellAt;  // the cell where each byte of `line` comes from
    for (std::size_t cell = 0; cell < rows_[r].size(); ++cell) {
      for (std::size_t b = 0; b < rows_[r][cell].glyph.size(); ++b) cellAt.push_back(cell);
      line += rows_[r][cell].glyph;
    }
    std::size_t at = line.find(text);
    if (at != std::string::npos) {
      row = r;
      column = cellAt[at];
      return true;
    }
  }
  return false;
}

int StyledScreen::AttributeAt(std::size_t row, std::size_t column) const {
  if (row >= rows_.size() || column >= rows_[row].size()) return -1;
  return rows_[row][column].attribute;
}

int StyledScreen::AttributeOf(const std::string& text, bool last) const {
  std::size_t row = 0, column = 0;
  return Find(text, row, column, last) ? AttributeAt(row, column) : -1;
}

bool StyledScreen::AllIn(const std::string& text, std::uint8_t attribute, bool last) const {
  std::size_t row = 0, column = 0;
  if (!Find(text, row, column, last)) return false;
  std::size_t cells = 0;
  // Continuation bytes (10xxxxxx) are not counted: "n°2" is 4 bytes but 3 cells.
  for (std::size_t i = 0; i < text.size(); ++i) cells += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  for (std::size_t k = 0; k < cells; ++k)
    if (AttributeAt(row, column + k) != attribute) return false;
  return true;
}

}  // namespace e2e
