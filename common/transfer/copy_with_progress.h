#pragma once
// Copies one whole file into a new one with a live progress line (percentage, bar, estimate),
// retry prompts for failed reads and writes and, in the splitter, a quit prompt. The two
// programs pass in what differs.
#include <cstdint>
#include <functional>

#include "common/files/files.h"
#include "platform/short_string.h"

namespace transfer {

struct CopyVariant {
  bool installer = false;  // installer prompts, no quit prompt
  std::uint8_t* buffer = nullptr;
  std::uint16_t bufferSize = 0;
  // The program's I/O check, with the arguments in one order: (result, action, file name).
  std::function<void(std::uint8_t, const ShortString& action, const ShortString& fileName)> checkIo;
  // The program's exit banner; never returns. The splitter passes clearFirst through.
  std::function<void(bool clearFirst)> exitBanner;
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
