// The progress line's drawing: the bar and percentage from 64-bit quotients, the estimate area.
#include "common/transfer/progress_line.h"

#include "common/transfer/copy_with_progress.h"

namespace transfer {

namespace {

constexpr std::uint8_t kEmptyCell = 0xB0;  // ░
constexpr std::uint8_t kFullCell = 0xDB;   // █
// Begin takes these columns off the row before sizing the bar, so the estimate area keeps its
// place whatever the label's length.
constexpr std::uint8_t kRoomAfterBar = 13;  // a blank and the 12 cells of the estimate

// done / whole of `width`, kept within 0..width.
std::int32_t Share(std::int32_t done, std::int32_t width, std::int32_t whole) {
  if (whole <= 0 || done <= 0) return 0;
  // Capping first keeps the quotient within `width`. The division truncates, so 999 of 1000 gives
  // 99 percent, and 100 appears only once `done` reaches `whole`.
  if (done > whole) done = whole;
  return ScaledQuotient(done, width, whole);
}

}  // namespace

// Must run before the other drawing methods: it stores the console pointer, which is not owned,
// and the columns they draw at.
void ProgressLine::Begin(console::Console& con, StoredText placeholder, bool blankRest) {
  con_ = &con;
  row_ = con.cursorRow();
  con.WriteColored("000"_k, color::kPercentStart);
  percentEnd_ = con.cursorColumn();
  con.WriteText("% "_k);
  // After a 10-column label the cursor stands at 15 here, so the bar gets 80 - 15 - 13 = 52 cells
  // and the estimate starts at 68.
  const int width = console::kColumns - con.cursorColumn() - kRoomAfterBar;
  barWidth_ = static_cast<std::uint8_t>(width > 0 ? width : 0);
  con.FillChars(barWidth_, kEmptyCell);
  con.WriteText(" "_k);
  estimateColumn_ = con.cursorColumn();
  con.WriteColored(placeholder, color::kEstimate);
  if (blankRest) con.FillChars(static_cast<std::uint8_t>(console::kColumns - con.cursorColumn()), ' ');
}

void ProgressLine::Show(std::int32_t done, std::int32_t whole) {
  // Skips the "% " that Begin wrote after the digits.
  const auto barStart = static_cast<std::uint8_t>(percentEnd_ + 2);
  con_->FillCharsAtColored(barStart, row_, static_cast<std::uint8_t>(Share(done, barWidth_, whole)), kFullCell,
                           color::kBar);
  const ShortString percent = ShortString::Number(Share(done, 100, whole));
  // Right-aligned over the zeros from Begin, which stay in front: 7 reads "007".
  con_->WriteAtColored(static_cast<std::int8_t>(percentEnd_ - percent.length()), static_cast<std::int8_t>(row_), percent,
                       color::kPercent);
}

void ProgressLine::ShowEstimate(const ShortString& text) {
  con_->SetCursorPos(estimateColumn_, row_);
  con_->WriteColored(text, color::kEstimate);
  if (con_->cursorColumn() < console::kColumns) {
    con_->FillChars(static_cast<std::uint8_t>(console::kColumns - con_->cursorColumn()), ' ');
  }
}

void ProgressLine::EndInPlace() {
  // Begin wrote three digits, so this is the column of the first.
  const auto first = static_cast<std::uint8_t>(percentEnd_ - 3);
  con_->FillCharsAt(first, row_, static_cast<std::uint8_t>(console::kColumns - first), ' ');
  con_->WriteLineAtColored(static_cast<std::int8_t>(first), static_cast<std::int8_t>(row_), "terminé"_k,
                           color::kEstimate);
}

void ProgressLine::EndAtEstimate(std::int32_t done, std::int32_t whole) {
  if (whole > 0) {
    Show(done, whole);
  } else {
    // Share returns 0 for an empty whole, so 1 of 1 stands in to give a full bar and 100.
    Show(1, 1);
  }
  con_->SetCursorPos(estimateColumn_, row_);
  con_->FillChars(static_cast<std::uint8_t>(console::kColumns - estimateColumn_), ' ');
  con_->SetCursorPos(estimateColumn_, row_);
  con_->WriteColored("terminé"_k, color::kEstimate);
}

}  // namespace transfer
