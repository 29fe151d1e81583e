#pragma once
// Upper and lower case in code page 437, as FAT compares and stores names.
#include <array>
#include <cstdint>

namespace platform {

// Lower-case accented letters of code page 437 that have a capital, with that capital.
struct CasePair {
  std::uint8_t lower;
  std::uint8_t upper;
};
inline constexpr std::array<CasePair, 8> kAccentedPairs = {{
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
}};

// The upper-case form of a cp437 byte: a-z, and the accented letters that code page 437 holds
// in both cases (ç, ü, é, ä, å, æ, ö, ñ). Accented letters without a capital stay as they are,
// so "é" and "e" remain different names.
inline std::uint8_t FoldCp437(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 'a' + 'A');
  for (const CasePair& pair : kAccentedPairs) {
    if (byte == pair.lower) return pair.upper;
  }
  return byte;
}

}  // namespace platform
