// CRC-32C in plain code: the table, the byte loop, and the arithmetic that joins two sums. It
// needs nothing of the host, so every host builds it as it is.
#include "platform/crc32c.h"

namespace platform {

namespace {

// The CRC of each byte value, made at the first use: 1 KiB the programs' files need not carry.
// The same on every run, so it is no state of the programs.
const std::uint32_t* Table() {
  static std::uint32_t table[256];
  if (table[128] == 0) {  // never 0 once made (it is the polynomial itself)
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      std::uint32_t crc = byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? kCrc32cPolynomial : 0);
      table[byte] = crc;
    }
  }
  return table;
}

// a * b modulo the polynomial, both in the reflected form (bit 31 is x^0).
std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 0x80000000; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b >> 1) ^ ((b & 1) != 0 ? kCrc32cPolynomial : 0);
  }
  return product;
}

}  // namespace

std::uint32_t Crc32cPlain(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::uint32_t* table = Table();
  crc = ~crc;
  for (std::size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Crc32cShift(std::uint32_t raw, std::uint32_t count) {
  // raw * x^(8 count): x^8 (reflected: bit 23) squared once per bit of the count.
  std::uint32_t power = 0x00800000;
  for (; count != 0; count >>= 1) {
    if ((count & 1) != 0) raw = MultiplyModulo(raw, power);
    power = MultiplyModulo(power, power);
  }
  return raw;
}

std::uint32_t Crc32cCombine(std::uint32_t crcA, std::uint32_t crcB, std::uint32_t lengthB) {
  // The initial value and the final xor of the two sums cancel out: the register after a,
  // moved on over b's length, then b's own part.
  return Crc32cShift(crcA, lengthB) ^ crcB;
}

}  // namespace platform
