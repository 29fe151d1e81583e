#pragma once
// The forms of CRC-32C code the Linux host has, and which of them a CPU can run. Crc32c
// takes the best one this CPU has; the tests and the speed bench name each one themselves.
#include <cstddef>
#include <cstdint>

namespace platform::host {

enum class Crc32cCode : std::uint8_t {
  kTable,    // the plain table code (platform/crc32c.cpp)
  kCrc32,    // the crc32 instruction of SSE 4.2 in three chains
  kFold256,  // the three chains with 256-bit carry-less multiplies (VPCLMULQDQ, AVX2) folding
             // another part
};

// What a CPU with these feature registers can run: CPUID leaf 1 ECX, leaf 7 EBX and ECX, and
// XCR0 (what the system saves on a switch, from XGETBV; 0 where OSXSAVE is off).
Crc32cCode Crc32cCodeFor(std::uint32_t ecx1, std::uint32_t ebx7, std::uint32_t ecx7, std::uint64_t xcr0);

// The best code this CPU runs (asked once).
Crc32cCode Crc32cCodeHere();

// The sum by the given code, which this CPU must be able to run.
std::uint32_t Crc32cBy(Crc32cCode code, std::uint32_t crc, const void* data, std::size_t count);

}  // namespace platform::host
