#pragma once
// Draws the PC text screen on an ANSI terminal: keeps what it wants shown and what it last
// sent, and writes only the cells that changed, only the parts of the colour that changed, and
// the shortest cursor moves. PC colour numbers become the terminal's 16 colours (or the CGA
// palette in truecolor), bit 7 of an attribute blinks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/video.h"

namespace platform {

class Renderer {
 public:
  static constexpr std::size_t kColumns = Video::kColumns;
  static constexpr std::size_t kMaxRows = Video::kRows + 1;  // the screen and the status line
  static constexpr std::uint8_t kStatusAttribute = 0x70;

  explicit Renderer(bool truecolor) : truecolor_(truecolor) {}

  // What the terminal should show: the shown page with its hardware cursor, and `statusCp437`
  // on a row under it when `statusRow` is true. With `viewRows` 24 (a terminal of 24 rows, the
  // only other value) a view of 24 of the 25 rows is shown, moved to keep the cursor's row in it.
  void SetWanted(const Video& video, std::string_view statusCp437, bool statusRow, std::size_t viewRows = Video::kRows);
  // The terminal's contents are unknown (start, resize): the next frame clears and redraws.
  void Invalidate() { cleared_ = false; }
  // Appends the bytes that bring the terminal to the wanted state (nothing when it is there).
  void Frame(std::string& out);

 private:
  void MoveTo(std::string& out, int row, int column);
  void SetAttribute(std::string& out, std::uint8_t attribute);

  bool truecolor_;
  bool cleared_ = false;
  std::size_t rows_ = Video::kRows;
  std::size_t top_ = 0;  // the first row of the screen in view
  // Cells as in text memory, character then attribute; a row is compared whole first, so a
  // frame costs little more than the rows that changed.
  std::array<std::uint8_t, 2 * kColumns * kMaxRows> wanted_{};
  std::array<std::uint8_t, 2 * kColumns * kMaxRows> shown_{};
  std::array<bool, kMaxRows> rowKnown_{};  // false: what the row shows is unknown
  int wantedCursor_ = -1;                                    // cell index, -1: hidden
  bool wantedBlock_ = false;
  // The terminal's state as the bytes sent so far leave it (-1: unknown).
  int row_ = -1, column_ = -1;
  int attribute_ = -1;
  int cursorShown_ = -1;
  int blockShape_ = -1;
};

// The SGR parameters that change the terminal from attribute `from` (-1: unknown) to `to`,
// without the CSI and the final 'm'; empty when nothing changes.
std::string SgrParameters(int from, std::uint8_t to, bool truecolor);

// The rows of the final screen down to the cursor (the cursor's own row when it holds
// something), with their colours, each ended by a reset and a line feed.
std::string ColouredFinalScreen(const Video& video, bool truecolor);

// The same for the shown page's bytes `screen` (Video::kScreenBytes) with the BIOS cursor on
// `cursorRow`, handed to `write` in pieces of whole rows. It allocates nothing and calls nothing
// but `write`, so a signal handler can use it.
void WriteColouredFinalScreen(const std::uint8_t* screen, std::size_t cursorRow, bool truecolor,
                              void (*write)(void* context, const char* data, std::size_t size), void* context);

}  // namespace platform
