// The arithmetic of the progress lines: estimate texts, speeds, tick durations, big products.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/transfer/copy_with_progress.h"
#include "support/harness.h"

namespace {

using transfer::EstimateSeconds;
using transfer::EstimateText;
using transfer::Rates;
using transfer::ScaledQuotient;
using transfer::TickDuration;

struct TextCase {
  std::int32_t seconds;
  const char* splitter;
  const char* installer;
};

TEST(EstimateText, BothStylesFollowTheTable) {
  constexpr TextCase kCases[] = {
      {-5, "< 1 seconde", "< 1 seconde"},  {0, "< 1 seconde", "< 1 seconde"},
      {1, "1 seconde", "1s"},              {2, "2 secondes", "2s"},
      {45, "45 secondes", "45s"},          {60, "60 secondes", "60s"},
      {61, "1min 1s", "1min 1s"},          {3600, "60min 0s", "60min 0s"},
      {3601, "1h 0min1s", "1h 0min1s"},    {3930, "1h 5min30s", "1h 5min30s"},
      {2147483647, "596523h 14min7s", "596523h 14min7s"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(harness::Utf8(EstimateText(c.seconds, false)), c.splitter) << c.seconds;
    EXPECT_EQ(harness::Utf8(EstimateText(c.seconds, true)), c.installer) << c.seconds;
  }
}

TEST(EstimateSeconds, AddsReadAndWriteTimesAtTheirMeasuredSpeeds) {
  // 1900 bytes in 19 ticks: 1900 bytes a second each way, so 19000 bytes take 10 + 10 s.
  Rates rates{1900, 1900, 19, 19};
  EXPECT_EQ(EstimateSeconds(rates, 19000), 20);
  // Writing ten times slower: 10 s to read, 100 s to write.
  rates.writeTicks = 190;
  EXPECT_EQ(EstimateSeconds(rates, 19000), 110);
}

TEST(EstimateSeconds, UnmeasuredOrZeroSpeedsAreLeftOut) {
  EXPECT_EQ(EstimateSeconds(Rates{}, 1000000), 0);                  // 0 ticks: nothing measured
  EXPECT_EQ(EstimateSeconds(Rates{1, 1, 100, 100}, 1000000), 0);    // 1 * 19 / 100 = 0 bytes/s
  EXPECT_EQ(EstimateSeconds(Rates{1, 1900, 100, 19}, 19000), 10);   // only the write term counts
}

TEST(EstimateSeconds, HugeSizesDoNotOverflow) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Bytes * 19 passes 32 bits: the speed is kept in 64 bits (2147483647 * 19 / 1900 bytes/s).
  Rates rates{kMax, kMax, 1900, 1900};
  EXPECT_EQ(EstimateSeconds(rates, kMax), 2 * (kMax / (std::int64_t{kMax} * 19 / 1900)));
  // One byte a second both ways, 2 GiB left: the sum passes 32 bits and is held at the maximum.
  EXPECT_EQ(EstimateSeconds(Rates{1, 1, 19, 19}, kMax), kMax);
}

TEST(TickDuration, CountsForwardAndTreatsAStepBackAsNoTime) {
  EXPECT_EQ(TickDuration(100, 100), 0);
  EXPECT_EQ(TickDuration(100, 118), 18);
  EXPECT_EQ(TickDuration(1573039, 5), 0);  // past midnight the BIOS starts again from 0
  EXPECT_EQ(TickDuration(0, 0xFFFFFFFFu), std::numeric_limits<std::int32_t>::max());
}

TEST(ScaledQuotient, FormsTheProductIn64Bits) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(ScaledQuotient(30, 1000, 2000), 15);
  EXPECT_EQ(ScaledQuotient(kMax - 1, 100, kMax), 99);  // position * 100 just below the size
  EXPECT_EQ(ScaledQuotient(30, kMax - 1, kMax), 29);
  EXPECT_EQ(ScaledQuotient(5, 7, 0), 0);
}

}  // namespace
