// The copy buffer on Linux is ordinary memory of the machine: its handle holds the address.
#include "platform/crc32c.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace platform {

std::uint8_t Dos::Read(Handle handle, const CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done) {
  if (count > buffer.size_) count = buffer.size_;
  return Read(handle, reinterpret_cast<void*>(buffer.where_), count, done);
}

std::uint8_t Dos::Write(Handle handle, const CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done) {
  if (count > buffer.size_) count = buffer.size_;
  return Write(handle, reinterpret_cast<const void*>(buffer.where_), count, done);
}

std::uint32_t Machine::CopyBufferCrc32c(std::uint32_t crc, const CopyBuffer& buffer, std::uint16_t count) const {
  if (count > buffer.size_) count = buffer.size_;
  return Crc32c(crc, reinterpret_cast<const void*>(buffer.where_), count);
}

}  // namespace platform
