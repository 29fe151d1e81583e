// CRC-32C on the Linux host: the crc32 instruction of SSE 4.2 where the CPU has it, the plain
// table code elsewhere. One instruction takes 8 bytes but waits for the one before it, so large
// blocks run as three independent lanes whose registers are joined by a table of the shift over
// one lane's length.
#include <array>
#include <cstring>

#include "platform/crc32c.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <nmmintrin.h>
#define TRONSEK_CRC32C_SSE42 1
#endif

namespace platform {

#if TRONSEK_CRC32C_SSE42
namespace {

constexpr std::size_t kLane = 1024;  // bytes of each of the three lanes of one round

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

[[gnu::target("sse4.2")]] std::uint32_t Crc32cSse42(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  std::uint64_t raw = ~crc;
  if (n >= 3 * kLane) {
    static const LaneShift shift;
    do {
      std::uint64_t a = raw, b = 0, c = 0;
      for (std::size_t i = 0; i < kLane; i += 8) {
        a = _mm_crc32_u64(a, Load(p + i));
        b = _mm_crc32_u64(b, Load(p + kLane + i));
        c = _mm_crc32_u64(c, Load(p + 2 * kLane + i));
      }
      raw = shift(shift(a) ^ b) ^ c;
      p += 3 * kLane;
      n -= 3 * kLane;
    } while (n >= 3 * kLane);
  }
  for (; n >= 8; n -= 8, p += 8) raw = _mm_crc32_u64(raw, Load(p));
  auto raw32 = static_cast<std::uint32_t>(raw);
  for (; n > 0; --n, ++p) raw32 = _mm_crc32_u8(raw32, *p);
  return ~raw32;
}

// CPUID leaf 1, ECX bit 20. (Asked directly: the compiler's own CPU probe brings in some 4 KiB
// of code, more than the installer has room for on its floppy.)
bool HasSse42() {
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSE4_2) != 0;
  }();
  return has;
}

}  // namespace
#endif

std::uint32_t Crc32c(std::uint32_t crc, const void* data, std::size_t count) {
#if TRONSEK_CRC32C_SSE42
  if (HasSse42()) return Crc32cSse42(crc, static_cast<const std::uint8_t*>(data), count);
#endif
  return Crc32cPlain(crc, data, count);
}

}  // namespace platform
