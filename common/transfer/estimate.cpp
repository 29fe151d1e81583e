// The arithmetic behind the progress lines: speeds, the time left and its text.
#include <cstdint>
#include <limits>

#include "common/transfer/copy_with_progress.h"

namespace transfer {

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kTicksPerSecond = 19;  // the BIOS gives about 18.2; the estimates count 19

std::int32_t ClampToInt32(std::int64_t v) {
  if (v > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
  if (v < -kInt32Max) return static_cast<std::int32_t>(-kInt32Max);
  return static_cast<std::int32_t>(v);
}

// Time for `rest` bytes at the speed measured by `bytes` in `ticks`. A speed that truncates to 0
// bytes a second tells nothing yet, so that term is left out rather than divided by.
std::int64_t TermSeconds(std::int32_t bytes, std::int32_t ticks, std::int32_t rest) {
  if (ticks <= 0) return 0;
  std::int32_t rate = ScaledQuotient(bytes, static_cast<std::int32_t>(kTicksPerSecond), ticks);
  if (rate <= 0) return 0;
  return rest / rate;
}

}  // namespace

std::int32_t ScaledQuotient(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return 0;
  return ClampToInt32(static_cast<std::int64_t>(a) * b / c);
}

std::int32_t TickDuration(std::uint32_t start, std::uint32_t end) {
  if (end < start) return 0;  // the counter went back (midnight): count the attempt as instant
  return ClampToInt32(static_cast<std::int64_t>(end - start));
}

std::int32_t EstimateSeconds(const Rates& rates, std::int32_t rest) {
  std::int64_t seconds = TermSeconds(rates.readBytes, rates.readTicks, rest);
  seconds += TermSeconds(rates.writeBytes, rates.writeTicks, rest);
  return ClampToInt32(seconds);
}

ShortString EstimateText(std::int32_t seconds, bool installerStyle) {
  if (seconds <= 0) return "< 1 seconde"_k;
  ShortString text;
  if (seconds <= 60) {
    text = ShortString::Number(seconds);
    if (installerStyle) return text.Append("s");
    text.Append(" seconde");
    if (seconds > 1) text.Append("s");
    return text;
  }
  if (seconds <= 3600) {
    text = ShortString::Number(seconds / 60);
    text.Append("min ");
    text += ShortString::Number(seconds % 60);
    return text.Append("s");
  }
  text = ShortString::Number(seconds / 3600);
  text.Append("h ");
  text += ShortString::Number(seconds % 3600 / 60);
  text.Append("min");
  text += ShortString::Number(seconds % 60);
  return text.Append("s");
}

}  // namespace transfer
