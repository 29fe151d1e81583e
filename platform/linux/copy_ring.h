#pragma once
// The copy buffer on Linux: a ring a few pieces long. A block read into it lands right after the
// bytes that the file written from it last still carries (write_gathering.h), so that file's
// next piece goes out in one stretch from here, and the carried bytes are never copied; they
// move back to the ring's start only when the ring has no room left for another piece.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/linux/write_gathering.h"

namespace platform::host {

class CopyRing {
 public:
  explicit CopyRing(std::size_t blockSize)
      : blockSize_(blockSize), bytes_(2 * kPage + kPieces * kPiece + 2 * blockSize),
        memory_(std::make_unique<std::uint8_t[]>(bytes_)) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory_.get());
    start_ = memory_.get() + (kPage - address % kPage) % kPage;
    block_ = start_;
  }

  // The next block goes right after the bytes `tenant` carries in the ring. They move back to the
  // ring's start, keeping their place within a page, while they are few (just after a piece
  // went out) once no other piece fits after them, or when not even a block does.
  std::uint8_t* PlaceAfter(GatheredWrites& tenant) {
    const bool few = tenant.carried() < blockSize_;
    if (!Fits(tenant.TailEnd(), blockSize_) || (few && !Fits(tenant.TailEnd(), kPiece + blockSize_))) {
      tenant.MoveTail(start_ + static_cast<std::size_t>(tenant.TailStart() - start_) % kPage);
    }
    return block_ = tenant.TailEnd();
  }
  // With nothing carried in the ring, a block from `position` in its file goes at the same offset
  // within a cache line, a quarter page further within the page: the kernel's copies between two
  // addresses at different offsets within a cache line run at half speed.
  std::uint8_t* PlaceFor(off_t position) {
    return block_ = start_ + (static_cast<std::size_t>(position < 0 ? 0 : position) + kSkew) % kPage;
  }
  // The block placed last: what the copy buffer holds.
  std::uint8_t* block() const { return block_; }

 private:
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kSkew = 1024;
  static constexpr std::size_t kPieces = 4;  // about the pieces between two moves of the carried bytes

  bool Fits(const std::uint8_t* at, std::size_t count) const { return at + count <= memory_.get() + bytes_; }

  std::size_t blockSize_;
  std::size_t bytes_;
  std::unique_ptr<std::uint8_t[]> memory_;
  std::uint8_t* start_;  // the first whole page
  std::uint8_t* block_;
};

}  // namespace platform::host
