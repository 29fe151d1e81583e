// CRC-32C on the Linux host: the crc32 instruction of SSE 4.2 where the CPU has it, with
// 256-bit carry-less multiplies beside it where it has those, the plain table code elsewhere.
//
// One crc32 instruction takes 8 bytes but waits for the one before it, so large blocks run as
// three independent chains whose registers are joined by a table of the shift over one chain's
// length. That keeps the instruction's unit busy, and no more: a CPU with VPCLMULQDQ also has a
// carry-less multiplier in its vector unit, which sums another part of each round at the same
// time by folding (see FoldRounds). The same with 128-bit multiplies (PCLMULQDQ alone, as on
// CPUs before Zen 3 and Ice Lake) was a sixth faster than the chains alone on a Zen 3, for some
// 600 bytes that the installer needs more: those CPUs run the chains.
#include "platform/linux/crc32c_hardware.h"

#include <array>
#include <cstring>

#include "platform/crc32c.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define TRONSEK_CRC32C_X86 1
#endif

namespace platform::host {

namespace {

// CPUID leaf 1 ECX, leaf 7 EBX and ECX, and XCR0: the bits the codes need.
constexpr std::uint32_t kPclmulqdq = 1u << 1, kSse42 = 1u << 20, kOsxsave = 1u << 27, kAvx = 1u << 28;
constexpr std::uint32_t kAvx2 = 1u << 5;         // leaf 7 EBX
constexpr std::uint32_t kVpclmulqdq = 1u << 10;  // leaf 7 ECX
constexpr std::uint64_t kXmmYmmState = 6;        // XCR0: SSE and AVX registers saved

}  // namespace

Crc32cCode Crc32cCodeFor(std::uint32_t ecx1, std::uint32_t ebx7, std::uint32_t ecx7, std::uint64_t xcr0) {
#if TRONSEK_CRC32C_X86
  if ((ecx1 & kSse42) == 0) return Crc32cCode::kTable;
  const bool ymm = (ecx1 & (kOsxsave | kAvx)) == (kOsxsave | kAvx) && (xcr0 & kXmmYmmState) == kXmmYmmState;
  if ((ecx1 & kPclmulqdq) != 0 && ymm && (ebx7 & kAvx2) != 0 && (ecx7 & kVpclmulqdq) != 0) return Crc32cCode::kFold256;
  return Crc32cCode::kCrc32;
#else
  (void)ecx1, (void)ebx7, (void)ecx7, (void)xcr0;
  return Crc32cCode::kTable;
#endif
}

#if TRONSEK_CRC32C_X86
namespace {

constexpr std::size_t kLane = 1024;  // bytes of each of the three crc32 chains of one round

// The shift of a raw register over kLane zero bytes, one table per byte of the register: the
// shift is linear, so it is the xor of the shifts of the four bytes.
struct LaneShift {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  LaneShift() {
    std::array<std::uint32_t, 32> ofBit{};
    for (std::uint32_t bit = 0; bit < 32; ++bit) ofBit[bit] = Crc32cShift(std::uint32_t{1} << bit, kLane);
    for (std::uint32_t part = 0; part < 4; ++part) {
      for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t value = 0;
        for (std::uint32_t bit = 0; bit < 8; ++bit)
          if ((byte >> bit & 1) != 0) value ^= ofBit[part * 8 + bit];
        tables[part][byte] = value;
      }
    }
  }
  std::uint32_t operator()(std::uint64_t raw) const {
    return tables[0][raw & 0xFF] ^ tables[1][raw >> 8 & 0xFF] ^ tables[2][raw >> 16 & 0xFF] ^ tables[3][raw >> 24 & 0xFF];
  }
};

std::uint64_t Load(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// `bytes` of each of the three chains that start at p, p + lane and p + 2 lane.
[[gnu::target("sse4.2"), gnu::always_inline]] inline void ChainStep(std::uint64_t (&raw)[3], const std::uint8_t* p,
                                                                   std::size_t lane, std::size_t bytes = 32) {
  for (std::size_t i = 0; i < bytes; i += 8) {
    raw[0] = _mm_crc32_u64(raw[0], Load(p + i));
    raw[1] = _mm_crc32_u64(raw[1], Load(p + lane + i));
    raw[2] = _mm_crc32_u64(raw[2], Load(p + 2 * lane + i));
  }
}

[[gnu::target("sse4.2")]] std::uint32_t Crc32cSse42(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  std::uint64_t raw = ~crc;
  if (n >= 3 * kLane) {
    static const LaneShift shift;
    do {
      std::uint64_t chains[3] = {raw, 0, 0};
      for (std::size_t i = 0; i < kLane; i += 32) ChainStep(chains, p + i, kLane);
      raw = shift(shift(chains[0]) ^ chains[1]) ^ chains[2];
      p += 3 * kLane;
      n -= 3 * kLane;
    } while (n >= 3 * kLane);
  }
  for (; n >= 8; n -= 8, p += 8) raw = _mm_crc32_u64(raw, Load(p));
  auto raw32 = static_cast<std::uint32_t>(raw);
  for (; n > 0; --n, ++p) raw32 = _mm_crc32_u8(raw32, *p);
  return ~raw32;
}

// Folding. 16 bytes of the message are a polynomial of degree < 128 (the first bit the highest
// power, as the reflected CRC reads them); moved on by d bytes it is multiplied by x^(8d), and
// what counts is only its value modulo the polynomial. So a register of 16 bytes is moved on by
// multiplying each of its halves by x^(8d) modulo the polynomial (a 32-bit constant) and adding
// the products to the 16 bytes found there: one carry-less multiply per 8 bytes, independent of
// the other registers. At the end one register is left, standing for everything before it, and
// the crc32 instruction reduces it (its 16 bytes summed from a register of 0) and goes on.
//
// With bit i of a 64-bit operand as x^(63 - i), the product of a and b is x * a * b in the 128
// bits of the result; a constant c in the low 32 bits of its operand is x^32 * c. Hence the
// powers below: the low half (the first 8 bytes) moves by x^(8d + 64) = x^33 * x^(8d + 31), the
// high half by x^(8d) = x^33 * x^(8d - 33).

// x^e modulo the polynomial, as a register (bit 31 is x^0). The polynomial has the term x^0,
// so x has an inverse: a step back undoes a step on (which shifts right, adding the polynomial
// for the x^32 that falls out, and so leaves bit 31 set exactly then).
constexpr std::uint64_t XPower(long long e) {
  std::uint32_t v = 0x80000000;
  for (; e > 0; --e) v = (v >> 1) ^ ((v & 1) != 0 ? kCrc32cPolynomial : 0);
  for (; e < 0; ++e) v = (v & 0x80000000) != 0 ? (v ^ kCrc32cPolynomial) << 1 | 1 : v << 1;
  return v;
}

// The constants that move a register of 16 bytes on by `bytes`: for the low and the high half.
struct Move {
  std::uint64_t low, high;
};
constexpr Move MoveBy(long long bytes) { return {XPower(8 * bytes + 31), XPower(8 * bytes - 33)}; }

// A round: three crc32 chains side by side, then a part that folds in three registers of one
// vector each, taken in steps of kChainBytes of every chain and one vector of every register,
// so that both units work at once. Their speeds set the share of each: on a Zen 3 the crc32
// instruction takes 8 bytes a cycle, and a 256-bit carry-less multiply one every two cycles.
// The chains start from 0 and end as 32-bit values standing where their chain ends; at the end
// of the round they are multiplied on to where the first register then stands, as the low half
// of a register would be, and added to it. The registers jump over the next round's chains.
template <long long kVector, long long kChainBytes>
struct FoldRounds {
  static constexpr long long kSteps = 16;
  static constexpr long long kChainStep = kChainBytes;
  static constexpr long long kChain = kChainStep * kSteps;
  static constexpr long long kFold = 3 * kVector * kSteps;  // bytes of the part that folds
  static constexpr long long kRound = 3 * kChain + kFold;
  static constexpr Move kStep = MoveBy(3 * kVector);               // within the part that folds
  static constexpr Move kJump = MoveBy(3 * kVector + 3 * kChain);  // over the next round's chains
  static constexpr Move kWidth = MoveBy(kVector);                  // to the next register
  // The chains' ends to where the first register stands at the end: the first two, the third.
  static constexpr Move kChains = {XPower(8 * (kRound - 3 * kVector - kChain) + 31),
                                   XPower(8 * (kRound - 3 * kVector - 2 * kChain) + 31)};
  static constexpr std::uint64_t kLastChain = XPower(8 * (kFold - 3 * kVector) + 31);
  // The registers start one step before the bytes, as if they had been moved on to them: the
  // initial value, which stands at the first byte, starts in the first register moved back.
  static constexpr std::uint64_t kStart = XPower(31 - 8 * 3 * kVector);
};

// Below this length one crc32 chain is as fast as setting up the registers and reducing them.
constexpr std::size_t kFoldLeast = 128;

[[gnu::target("pclmul,sse4.2"), gnu::always_inline]] inline __m128i Constant(Move m) {
  return _mm_set_epi64x(static_cast<long long>(m.high), static_cast<long long>(m.low));
}

[[gnu::target("pclmul,sse4.2"), gnu::always_inline]] inline __m128i Load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The register moved on by the constants k.
[[gnu::target("pclmul,sse4.2"), gnu::always_inline]] inline __m128i Fold(__m128i v, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11));
}

// A 32-bit value as the first 4 bytes of a register, moved on by e - 31 bits where `power` is
// x^e (as the low half of a register is moved by MoveBy).
[[gnu::target("pclmul,sse4.2"), gnu::always_inline]] inline __m128i Multiply(std::uint64_t value, std::uint64_t power) {
  return _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(value)),
                              _mm_cvtsi64_si128(static_cast<long long>(power)), 0x00);
}

// The three chains' values moved on to where the first register stands.
template <typename R>
[[gnu::target("pclmul,sse4.2"), gnu::always_inline]] inline __m128i JoinChains(const std::uint64_t (&raw)[3]) {
  const __m128i first = _mm_set_epi64x(static_cast<long long>(raw[1]), static_cast<long long>(raw[0]));
  return _mm_xor_si128(Fold(first, Constant(R::kChains)), Multiply(raw[2], R::kLastChain));
}

// The last register moved on over the last whole 16 bytes, reduced by the crc32 instruction,
// which then sums the bytes left.
[[gnu::target("pclmul,sse4.2")]] std::uint32_t Finish(__m128i v, const std::uint8_t* p, std::size_t n) {
  const __m128i by16 = Constant(MoveBy(16));
  for (; n >= 16; n -= 16, p += 16) v = _mm_xor_si128(Fold(v, by16), Load16(p));
  const std::uint64_t raw = _mm_crc32_u64(_mm_crc32_u64(0, static_cast<std::uint64_t>(_mm_cvtsi128_si64(v))),
                                          static_cast<std::uint64_t>(_mm_extract_epi64(v, 1)));
  return Crc32cSse42(~static_cast<std::uint32_t>(raw), p, n);
}

[[gnu::target("avx2,vpclmulqdq,pclmul,sse4.2"), gnu::always_inline]] inline __m256i Constant256(Move m) {
  return _mm256_broadcastsi128_si256(Constant(m));
}

[[gnu::target("avx2,vpclmulqdq,pclmul,sse4.2"), gnu::always_inline]] inline __m256i Load32(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Both registers of 16 bytes moved on by the constants k, which are the same for both.
[[gnu::target("avx2,vpclmulqdq,pclmul,sse4.2"), gnu::always_inline]] inline __m256i Fold(__m256i v, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(v, k, 0x00), _mm256_clmulepi64_epi128(v, k, 0x11));
}

[[gnu::target("avx2,vpclmulqdq,pclmul,sse4.2")]] std::uint32_t Crc32cFold256(std::uint32_t crc, const std::uint8_t* p,
                                                                          std::size_t n) {
  using R = FoldRounds<32, 32>;
  if (n < kFoldLeast) return Crc32cSse42(crc, p, n);
  const __m256i step = Constant256(R::kStep), jump = Constant256(R::kJump);
  __m256i v0 = _mm256_zextsi128_si256(Multiply(~crc, R::kStart)), v1 = _mm256_setzero_si256(), v2 = v1;
  for (; n >= R::kRound; n -= R::kRound, p += R::kRound) {
    std::uint64_t chains[3] = {0, 0, 0};
    const std::uint8_t* f = p + 3 * R::kChain;
    for (long long s = 0; s < R::kSteps; ++s, f += 96) {
      const __m256i k = s == 0 ? jump : step;
      v0 = _mm256_xor_si256(Fold(v0, k), Load32(f));
      v1 = _mm256_xor_si256(Fold(v1, k), Load32(f + 32));
      v2 = _mm256_xor_si256(Fold(v2, k), Load32(f + 64));
      ChainStep(chains, p + R::kChainStep * s, R::kChain, R::kChainStep);
    }
    v0 = _mm256_xor_si256(v0, _mm256_zextsi128_si256(JoinChains<R>(chains)));
  }
  for (; n >= 96; n -= 96, p += 96) {
    v0 = _mm256_xor_si256(Fold(v0, step), Load32(p));
    v1 = _mm256_xor_si256(Fold(v1, step), Load32(p + 32));
    v2 = _mm256_xor_si256(Fold(v2, step), Load32(p + 64));
  }
  const __m256i width = Constant256(R::kWidth);
  v1 = _mm256_xor_si256(v1, Fold(v0, width));
  v2 = _mm256_xor_si256(v2, Fold(v1, width));
  const __m128i half = Constant(MoveBy(16));
  return Finish(_mm_xor_si128(Fold(_mm256_castsi256_si128(v2), half), _mm256_extracti128_si256(v2, 1)), p, n);
}

std::uint64_t Xcr0() {
  std::uint32_t low = 0, high = 0;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return std::uint64_t{high} << 32 | low;
}

}  // namespace
#endif

// (Asked directly: the compiler's own CPU probe brings in some 4 KiB of code, more than the
// installer has room for on its floppy.)
Crc32cCode Crc32cCodeHere() {
#if TRONSEK_CRC32C_X86
  static const Crc32cCode code = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return Crc32cCode::kTable;
    const std::uint32_t ecx1 = ecx;
    const std::uint64_t xcr0 = (ecx1 & kOsxsave) != 0 ? Xcr0() : 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) ebx = ecx = 0;
    return Crc32cCodeFor(ecx1, ebx, ecx, xcr0);
  }();
  return code;
#else
  return Crc32cCode::kTable;
#endif
}

std::uint32_t Crc32cBy(Crc32cCode code, std::uint32_t crc, const void* data, std::size_t count) {
  [[maybe_unused]] const auto* p = static_cast<const std::uint8_t*>(data);
  switch (code) {
#if TRONSEK_CRC32C_X86
    case Crc32cCode::kFold256: return Crc32cFold256(crc, p, count);
    case Crc32cCode::kCrc32: return Crc32cSse42(crc, p, count);
#endif
    default: return Crc32cPlain(crc, data, count);
  }
}

}  // namespace platform::host

namespace platform {

std::uint32_t Crc32c(std::uint32_t crc, const void* data, std::size_t count) {
  return host::Crc32cBy(host::Crc32cCodeHere(), crc, data, count);
}

}  // namespace platform
