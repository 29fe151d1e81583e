#pragma once
// The one large buffer of a program's file copies. It is the host's memory (on a PC a segment of
// its own, out of reach of a near pointer), so a program holds this handle and lets the file
// services move bytes between the buffer and a file; it never touches the bytes itself.
#include <cstdint>

namespace platform {

class CopyBuffer {
 public:
  constexpr CopyBuffer() = default;
  // False for a buffer never allocated, released, or refused for want of memory.
  constexpr bool allocated() const { return size_ != 0; }
  constexpr std::uint16_t size() const { return size_; }

 private:
  friend class Machine;  // allocates and releases
  friend class Dos;      // reads into it and writes from it
  constexpr CopyBuffer(std::uintptr_t where, std::uint16_t size) : where_(where), size_(size) {}

  std::uintptr_t where_ = 0;  // the host's: an address, a segment
  std::uint16_t size_ = 0;
};

}  // namespace platform
