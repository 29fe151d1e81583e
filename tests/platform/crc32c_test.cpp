// CRC-32C: the published check values, and each of the host's codes against the plain table
// code on every length and alignment that takes a different path through it; which code a CPU
// gets from its features.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crc32c.h"
#include "platform/linux/crc32c_hardware.h"

namespace {

using platform::Crc32c;
using platform::Crc32cCombine;
using platform::Crc32cPlain;

// Holds the plain table code to fixed check values, then uses it as the reference for the other
// codes, for sums carried on or combined across a cut, and for the public entry point. Inputs
// beyond the check values are pseudo-random bytes from fixed seeds, so a failure repeats with the
// same data. The choice of code is tested apart from the sums, and only on x86-64: once with
// made-up feature words, once against the flags the kernel reports for the running machine.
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
    // Both calls start from 0. The empty case may pass a null pointer, since an empty vector need
    // not have storage, and must give the start value back.
    EXPECT_EQ(Crc32cPlain(0, c.bytes.data(), c.bytes.size()), c.sum);
    EXPECT_EQ(Crc32c(0, c.bytes.data(), c.bytes.size()), c.sum);
  }
}

TEST(Crc32c, EveryCodeOfThisCpuGivesThePlainValueAtEveryLengthAndAlignment) {
  using platform::host::Crc32cCode;
  // Short inputs; around the rounds of the three chains (3 x 1024) and of the folding codes
  // (3072 bytes), with each of the folding codes' last steps (96, 48, 32 and 16 bytes, then
  // single bytes) after them; several rounds, a copy block, and more.
  const std::size_t lengths[] = {0,    1,    7,    8,    15,   16,   47,   48,   63,   64,    65,    95,    96,   127,
                                 128,  129,  255,  256,  1023, 1024, 3071, 3072, 3073, 3080,  3168,  3199,  3223, 4097,
                                 6143, 6144, 6145, 9216, 9311, 10000, 65535, 65536, 200000};
  // Starts other than 0 show that each code carries a running value into its first step, not just
  // that it sums a fresh input correctly.
  const std::uint32_t starts[] = {0, 0x12345678, 0xFFFFFFFF};
  // The loop below runs each enum value from 0 up to this one, so the enum's order matters: a CPU
  // that gets one code must be able to run those numbered below it.
  const Crc32cCode here = platform::host::Crc32cCodeHere();
  // The 16 spare bytes cover the largest offset: 15 + 200000 is still inside the source.
  const auto source = RandomBytes(200000 + 16, 1);
  for (std::size_t length : lengths) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      // The input ends where its allocation does, so that any load past its end is caught by
      // the address sanitizer.
      const std::vector<std::uint8_t> bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(offset + length));
      // Sixteen consecutive offsets reach every address modulo 16, whatever the alignment of the
      // allocation itself.
      const std::uint8_t* p = bytes.data() + offset;
      for (std::uint32_t start : starts) {
        SCOPED_TRACE(testing::Message() << "length " << length << " offset " << offset << " from " << start);
        const std::uint32_t plain = Crc32cPlain(start, p, length);
        for (int code = 0; code <= static_cast<int>(here); ++code) {
          ASSERT_EQ(platform::host::Crc32cBy(static_cast<Crc32cCode>(code), start, p, length), plain) << "code " << code;
        }
        ASSERT_EQ(Crc32c(start, p, length), plain);
      }
    }
  }
}

#if defined(__x86_64__)
TEST(Crc32c, EachCpuGetsTheBestCodeItsFeaturesAllow) {
  using platform::host::Crc32cCode;
  using platform::host::Crc32cCodeFor;
  // Feature bits as CPUID reports them: these four are in ECX of leaf 1, the two below in EBX and
  // ECX of leaf 7.
  constexpr std::uint32_t pclmul = 1u << 1, sse42 = 1u << 20, osxsave = 1u << 27, avx = 1u << 28;
  constexpr std::uint32_t avx2 = 1u << 5, vpclmul = 1u << 10;
  constexpr std::uint32_t all1 = pclmul | sse42 | osxsave | avx;
  struct Case {
    const char* what;
    std::uint32_t ecx1, ebx7, ecx7;
    // Bit 1 stands for the SSE registers and bit 2 for the upper halves of the AVX ones, so 6 and
    // 7 have both, while 3 lacks the AVX state.
    std::uint64_t xcr0;
    Crc32cCode code;
  };
  // The rows after "everything" each take away one requirement of the 256-bit code. SSE 4.2 stays,
  // so the answer drops to kCrc32 and not to the table.
  const Case cases[] = {
      {"nothing", 0, 0, 0, 0, Crc32cCode::kTable},
      {"carry-less multiply without SSE 4.2", pclmul, avx2, vpclmul, 0, Crc32cCode::kTable},
      {"SSE 4.2", sse42, 0, 0, 0, Crc32cCode::kCrc32},
      {"SSE 4.2 and 256-bit multiplies without PCLMULQDQ", sse42 | osxsave | avx, avx2, vpclmul, 6, Crc32cCode::kCrc32},
      {"PCLMULQDQ alone", sse42 | pclmul, 0, 0, 0, Crc32cCode::kCrc32},
      {"everything", all1, avx2, vpclmul, 7, Crc32cCode::kFold256},
      {"no VPCLMULQDQ", all1, avx2, 0, 7, Crc32cCode::kCrc32},
      {"no AVX2", all1, 0, vpclmul, 7, Crc32cCode::kCrc32},
      {"the system saves no 256-bit registers", all1, avx2, vpclmul, 3, Crc32cCode::kCrc32},
      {"no OSXSAVE", all1 & ~osxsave, avx2, vpclmul, 7, Crc32cCode::kCrc32},
      {"no AVX", all1 & ~avx, avx2, vpclmul, 7, Crc32cCode::kCrc32},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32cCodeFor(c.ecx1, c.ebx7, c.ecx7, c.xcr0), c.code) << c.what;
}

TEST(Crc32c, ThisCpuGetsTheCodeItsFlagsAllow) {
  // The kernel's view of the same features (which it shows only where the system saves the
  // registers they need).
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  // Searching backwards from position 0 can match only at the start of the line, which makes this
  // a prefix test. The loop stops at the first processor's flags; if none are found, or the file
  // does not open, the line is left empty and the assertion below fails.
  while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
  }
  ASSERT_FALSE(line.empty()) << "no flags in /proc/cpuinfo";
  std::istringstream words(line);
  bool sse42 = false, pclmul = false, avx2 = false, vpclmul = false;
  for (std::string word; words >> word;) {
    // Whole words are compared because one flag can contain another: vpclmulqdq ends in pclmulqdq.
    sse42 |= word == "sse4_2";
    pclmul |= word == "pclmulqdq";
    avx2 |= word == "avx2";
    vpclmul |= word == "vpclmulqdq";
  }
  using platform::host::Crc32cCode;
  // Missing SSE 4.2 decides first, whatever the other flags say.
  const Crc32cCode expected = !sse42                       ? Crc32cCode::kTable
                              : pclmul && avx2 && vpclmul ? Crc32cCode::kFold256
                                                          : Crc32cCode::kCrc32;
  EXPECT_EQ(platform::host::Crc32cCodeHere(), expected);
}
#endif

TEST(Crc32c, RunningValueAndCombinationGiveTheSumOfTheWhole) {
  const auto bytes = RandomBytes(200000, 2);
  const std::uint32_t whole = Crc32cPlain(0, bytes.data(), bytes.size());
  // The cuts at 0 and 200000 leave one side empty, so an empty head and an empty tail must both be
  // neutral.
  const std::size_t cuts[] = {0, 1, 4095, 65535, 131072, 199999, 200000};
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::uint32_t head = Crc32c(0, bytes.data(), cut);
    const std::uint32_t tail = Crc32c(0, bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(Crc32c(head, bytes.data() + cut, bytes.size() - cut), whole);
    // The tail was summed from 0 on its own, so combining needs its length in bytes to move the
    // head past it: for the cut at 199999 that length is 1.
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
      // The second XOR restores the byte, so each trial differs from the original in exactly one
      // bit. A CRC detects every single-bit change, so the inequality is certain and not just
      // likely.
      bytes[at] ^= static_cast<std::uint8_t>(1 << bit);
    }
  }
}

}  // namespace
