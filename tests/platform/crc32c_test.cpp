// CRC-32C: the published check values, and the host's fast code against the plain table code
// on every length and alignment that takes a different path through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <string_view>
#include <vector>

#include "platform/crc32c.h"

namespace {

using platform::Crc32c;
using platform::Crc32cCombine;
using platform::Crc32cPlain;

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(Crc32c, KnownValues) {
  std::vector<std::uint8_t> ascending(32), descending(32);
  std::iota(ascending.begin(), ascending.end(), std::uint8_t{0});
  for (std::size_t i = 0; i < 32; ++i) descending[i] = static_cast<std::uint8_t>(31 - i);
  const std::string_view check = "123456789";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t sum;
  };
  const Case cases[] = {
      {"nothing", {}, 0x00000000},
      {"123456789", std::vector<std::uint8_t>(check.begin(), check.end()), 0xE3069283},
      {"32 zeros", std::vector<std::uint8_t>(32, 0x00), 0x8A9136AA},
      {"32 bytes FF", std::vector<std::uint8_t>(32, 0xFF), 0x62A8AB43},
      {"00 to 1F", ascending, 0x46DD794E},
      {"1F to 00", descending, 0x113FDB5C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Crc32cPlain(0, c.bytes.data(), c.bytes.size()), c.sum);
    EXPECT_EQ(Crc32c(0, c.bytes.data(), c.bytes.size()), c.sum);
  }
}

TEST(Crc32c, FastCodeGivesThePlainValueAtEveryLengthAndAlignment) {
  // Around one round of the three lanes (3 x 1024), several rounds, and a full copy block.
  const auto bytes = RandomBytes(70000, 1);
  const std::size_t lengths[] = {0, 1, 7, 8, 9, 63, 3071, 3072, 3073, 3080, 6144, 6151, 10000, 65535, 65536};
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t length : lengths) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
      const std::uint8_t* p = bytes.data() + offset;
      ASSERT_EQ(Crc32c(0, p, length), Crc32cPlain(0, p, length));
      ASSERT_EQ(Crc32c(0x12345678, p, length), Crc32cPlain(0x12345678, p, length));
    }
  }
}

TEST(Crc32c, RunningValueAndCombinationGiveTheSumOfTheWhole) {
  const auto bytes = RandomBytes(200000, 2);
  const std::uint32_t whole = Crc32cPlain(0, bytes.data(), bytes.size());
  const std::size_t cuts[] = {0, 1, 4095, 65535, 131072, 199999, 200000};
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::uint32_t head = Crc32c(0, bytes.data(), cut);
    const std::uint32_t tail = Crc32c(0, bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(Crc32c(head, bytes.data() + cut, bytes.size() - cut), whole);
    EXPECT_EQ(Crc32cCombine(head, tail, static_cast<std::uint32_t>(bytes.size() - cut)), whole);
  }
}

TEST(Crc32c, AnyFlippedBitChangesTheSum) {
  auto bytes = RandomBytes(65535, 3);
  const std::uint32_t sum = Crc32c(0, bytes.data(), bytes.size());
  for (std::size_t at : {std::size_t{0}, std::size_t{1000}, std::size_t{40000}, bytes.size() - 1}) {
    for (int bit = 0; bit < 8; ++bit) {
      bytes[at] ^= static_cast<std::uint8_t>(1 << bit);
      EXPECT_NE(Crc32c(0, bytes.data(), bytes.size()), sum) << at << ":" << bit;
      bytes[at] ^= static_cast<std::uint8_t>(1 << bit);
    }
  }
}

}  // namespace
