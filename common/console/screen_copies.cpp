// The copies the dialogs keep in the hidden page: a row at its own offset + 4000, or the whole
// screen.
#include <cstring>

#include "common/console/console.h"

namespace console {
namespace {

constexpr std::size_t kRowBytes = 160;
constexpr std::size_t kRows = platform::Video::kRows;
constexpr std::size_t kScreenBytes = platform::Video::kScreenBytes;

}  // namespace

// Rows past the screen have no room in the hidden page: they are not copied.
void Console::SaveRow(std::uint8_t row) {
  if (row < kRows) std::memcpy(hiddenScreen() + row * kRowBytes, screen() + row * kRowBytes, kRowBytes);
}

void Console::RestoreRow(std::uint8_t row) {
  if (row >= kRows) return;
  std::memcpy(screen() + row * kRowBytes, hiddenScreen() + row * kRowBytes, kRowBytes);
  Touched();
}

void Console::SaveScreen() { std::memcpy(hiddenScreen(), screen(), kScreenBytes); }

void Console::RestoreScreen() {
  std::memcpy(screen(), hiddenScreen(), kScreenBytes);
  Touched();
}

}  // namespace console
