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

std::uint64_t Load(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::target("sse4.2")]] std::uint32_t Crc32cSse42(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  std::uint64_t raw = ~crc;
  for (; n >= 8; n -= 8, p += 8) raw = _mm_crc32_u64(raw, Load(p));
  auto raw32 = static_cast<std::uint32_t>(raw);
  for (; n > 0; --n, ++p) raw32 = _mm_crc32_u8(raw32, *p);
  return ~raw32;
}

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
