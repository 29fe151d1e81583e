// The copies the dialogs keep in the hidden page: a row at its own offset + 4000, or the whole
// screen.
#include "common/console/console.h"

namespace console {

// Rows past the screen have no room in the hidden page: they are not copied.
void Console::SaveRow(std::uint8_t row) {
  const auto offset = static_cast<std::uint16_t>(row * kRowBytes);
  if (row < kRows) pc_.WriteHiddenPage(offset, screen() + offset, kRowBytes);
}

void Console::RestoreRow(std::uint8_t row) {
  if (row >= kRows) return;
  const auto offset = static_cast<std::uint16_t>(row * kRowBytes);
  pc_.ReadHiddenPage(offset, screen() + offset, kRowBytes);
  Touched();
}

void Console::SaveScreen() { pc_.WriteHiddenPage(0, screen(), kScreenBytes); }

void Console::RestoreScreen() {
  pc_.ReadHiddenPage(0, screen(), kScreenBytes);
  Touched();
}

}  // namespace console
