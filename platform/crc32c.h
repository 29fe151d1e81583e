#pragma once
// CRC-32C (Castagnoli polynomial, reflected form 82F63B78h, initial value and final xor
// FFFFFFFFh), the checksum of every slice of a set. Each host gives the fastest code it has;
// every form gives the same value for the same bytes.
//
// A running value goes on where it stopped: Crc32c(Crc32c(0, a), b) is the sum of a followed
// by b, and Crc32c(0, nothing) is 0.
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kCrc32cPolynomial = 0x82F63B78;

// The host's fastest code (on Linux the CPU's crc32 instruction where it has one).
std::uint32_t Crc32c(std::uint32_t crc, const void* data, std::size_t count);

// Byte by byte through one 256-entry table: any host, any CPU.
std::uint32_t Crc32cPlain(std::uint32_t crc, const void* data, std::size_t count);

// The sum of a followed by b, from the sum of a, the sum of b and the length of b, without the
// bytes: a whole file's sum from its slices' sums.
std::uint32_t Crc32cCombine(std::uint32_t crcA, std::uint32_t crcB, std::uint32_t lengthB);

// The raw register (no initial value, no final xor) moved on by `count` zero bytes: what the
// combination and the hardware code's parallel lanes are built on.
std::uint32_t Crc32cShift(std::uint32_t raw, std::uint32_t count);

}  // namespace platform
