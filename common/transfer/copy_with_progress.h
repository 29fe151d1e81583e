#pragma once
// Copies one whole file into a new one with a live progress line (percentage, bar, estimate),
// retry prompts for failed reads and writes and, in the splitter, a quit prompt. The two
// programs pass in what differs.
#include <cstdint>

#include "common/files/files.h"
#include "platform/short_string.h"
#include "common/transfer/block_mover.h"

namespace transfer {

struct CopyVariant {
  PromptStyle prompts = PromptStyle::kSplitter;
  // kAnyKeyOpens: the splitter's quit prompt, whose O deletes the copy; kIgnored: none.
  QuitKeys quitKeys = QuitKeys::kIgnored;
  platform::CopyBuffer buffer{};  // its whole size is one block
  void* context = nullptr;
  // The program's I/O check.
  void (*checkIo)(void* context, std::uint8_t result, const files::Action& action, const files::FileName& name) = nullptr;
  // The program's exit banner; never returns. The splitter passes clearFirst through.
  void (*exitBanner)(void* context, bool clearFirst) = nullptr;
  // Every block once it is in the copy; may be null.
  void (*blockMoved)(void* context, const MovedBlock& block) = nullptr;
};

void CopyWithProgress(files::Files& files, const CopyVariant& variant, const ShortString& source, const ShortString& destination);

// Speed measured on first attempts that succeeded; the estimate of the time left for `rest`
// bytes, in seconds (reading plus writing, 19 ticks to the second).
struct Rates {
  std::int32_t readBytes = 0, writeBytes = 0, readTicks = 0, writeTicks = 0;
};
std::int32_t EstimateSeconds(const Rates& rates, std::int32_t rest);
// The splitter's texts ("45 secondes") and the installer's join texts ("45s").
ShortString EstimateText(std::int32_t seconds, bool installerStyle);
// Duration between two tick readings, never negative (the counter starts again at midnight).
std::int32_t TickDuration(std::uint32_t start, std::uint32_t end);
// a * b / c without overflow for 32-bit a, b and c > 0 (0 when c is 0).
std::int32_t ScaledQuotient(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace transfer
