#pragma once
// The cells of a captured terminal screen with their PC colours, read back from the SGR
// sequences of `tmux capture-pane -e`, so that a test can ask which attribute a text shows in.
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct StyledCell {
  std::string glyph;  // one character, UTF-8
  std::uint8_t attribute = 0x07;  // PC attribute: background << 4 | foreground (| 80h blinking)
};

class StyledScreen {
 public:
  explicit StyledScreen(const std::string& captured);

  // The attribute of the first cell of the first place where `text` shows (rows searched from
  // the top, or from the bottom with `last`), -1 when it does not show.
  int AttributeOf(const std::string& text, bool last = false) const;
  // Whether every cell of `text`, where it first shows, has `attribute`.
  bool AllIn(const std::string& text, std::uint8_t attribute, bool last = false) const;
  // The attribute of the cell at a place, -1 off the screen.
  int AttributeAt(std::size_t row, std::size_t column) const;
  // Where `text` shows: row and column of its first cell; false when it does not.
  bool Find(const std::string& text, std::size_t& row, std::size_t& column, bool last = false) const;

  const std::vector<std::vector<StyledCell>>& rows() const { return rows_; }

 private:
  std::vector<std::vector<StyledCell>> rows_;
};

}  // namespace e2e
