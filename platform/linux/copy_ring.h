#pragma once
// The copy buffer on Linux: a ring a few pieces long. A block read into it lands right after the
// bytes that the file written from it last still carries (write_gathering.h), so that file's
// next piece goes out in one stretch from here, and the carried bytes are never copied; they
// move back to the ring's start only when the ring has no room left for another piece.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/linux/write_gathering.h"

namespace platform::host {

class CopyRing {
 public:
  // Added to a file offset for the place within a page of a block that starts there, so the
  // block is at the same offset within a cache line as in the file, not within the page.
  static constexpr std::size_t kSkew = 1024;

  explicit CopyRing(std::size_t blockSize)
      : blockSize_(blockSize), bytes_(2 * kPage + kPieces * kPiece + 2 * blockSize),
        memory_(std::make_unique<std::uint8_t[]>(bytes_)) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory_.get());
    start_ = memory_.get() + (kPage - address % kPage) % kPage;
    block_ = start_;
  }

  // The place in the ring's first page at `offset` within a page.
  std::uint8_t* AtPageOffset(std::size_t offset) const { return start_ + offset % kPage; }
  std::size_t PageOffsetOf(const std::uint8_t* at) const { return static_cast<std::size_t>(at - start_) % kPage; }
  // A whole block fits from `at` on; a whole piece and a block.
  bool Fits(const std::uint8_t* at) const { return at + blockSize_ <= memory_.get() + bytes_; }
  bool FitsPiece(const std::uint8_t* at) const { return at + kPiece + blockSize_ <= memory_.get() + bytes_; }
  std::size_t blockSize() const { return blockSize_; }
  // The block read last: what the copy buffer holds.
  std::uint8_t* block() const { return block_; }
  void Place(std::uint8_t* at) { block_ = at; }

 private:
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kPieces = 4;  // about the pieces between two moves of the carried bytes

  std::size_t blockSize_;
  std::size_t bytes_;
  std::unique_ptr<std::uint8_t[]> memory_;
  std::uint8_t* start_;  // the first whole page
  std::uint8_t* block_;
};

}  // namespace platform::host
