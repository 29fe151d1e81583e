#pragma once
// One progress line: "000% ░░░…░ estimate", the bar ending at column 66 and the estimate from
// column 68 whatever label stands before it. The splitter's copy line and the installer's total
// and slice lines are all this one.
#include <cstdint>

#include "common/console/console.h"
#include "platform/short_string.h"

namespace transfer {

namespace color = console::color;

class ProgressLine {
 public:
  // Draws the empty line from the cursor, after the caller's label: the light blue zeros, the
  // bar of "░" cells in CurrentColor, and `placeholder` where the estimate will stand. With
  // `blankRest` the rest of the row is blanked, which leaves the cursor at column 0 below.
  void Begin(console::Console& con, StoredText placeholder, bool blankRest);

  // The bar and the percentage for `done` of `whole` bytes, kept within the bar when `done` lies
  // outside 0..whole; nothing is divided by a whole of 0.
  void Show(std::int32_t done, std::int32_t whole);
  // The estimate text, blanking what a longer earlier one left.
  void ShowEstimate(const ShortString& text);
  // "terminé" from the first percentage digit, the rest of the row blanked; cursor below.
  void EndInPlace();
  // The bar shown full (an empty whole counts as gone through), "terminé" in the estimate area.
  void EndAtEstimate(std::int32_t done, std::int32_t whole);

  std::uint8_t row() const { return row_; }

 private:
  console::Console* con_ = nullptr;
  std::uint8_t row_ = 0, percentEnd_ = 0, barWidth_ = 0, estimateColumn_ = 0;
};

}  // namespace transfer
