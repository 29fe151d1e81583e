#pragma once
// The little-endian fields of the boot sector, the FAT and the directory entries.
#include <cstdint>

namespace platform::fat12 {

inline unsigned Get16(const std::uint8_t* at) { return at[0] | at[1] << 8; }
inline std::uint32_t Get32(const std::uint8_t* at) { return Get16(at) | static_cast<std::uint32_t>(Get16(at + 2)) << 16; }
inline void Put16(std::uint8_t* at, unsigned value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void Put32(std::uint8_t* at, std::uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

}  // namespace platform::fat12
