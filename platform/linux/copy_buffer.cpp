// The copy buffer on Linux is the machine's copy ring (copy_ring.h); its handle holds the ring's
// address. Reads and writes through it are in dos.cpp, with the files they carry bytes for.
#include "platform/crc32c.h"
#include "platform/linux/drives/copy_ring.h"
#include "platform/machine.h"

namespace platform {

std::uint32_t Machine::CopyBufferCrc32c(std::uint32_t crc, const CopyBuffer& buffer, std::uint16_t count) const {
  if (count > buffer.size_) count = buffer.size_;
  return Crc32c(crc, reinterpret_cast<const host::CopyRing*>(buffer.where_)->block(), count);
}

}  // namespace platform
