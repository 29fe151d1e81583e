// CRC-32C on the PC: the table code (a 386 has no crc32 instruction).
#include "platform/crc32c.h"

namespace platform {

std::uint32_t Crc32c(std::uint32_t crc, const void* data, std::size_t count) { return Crc32cPlain(crc, data, count); }

}  // namespace platform
