#pragma once
// The copy buffer on Linux: a ring a few pieces long. A block read into it lands right after the
// bytes that the file written from it last still carries (write_gathering.h), so that file's
// next piece goes out in one stretch from here, and the carried bytes are never copied; they
// move back to the ring's start only when the ring has no room left for another piece.
//
// The ring also remembers the stretch of it last written to one file, for as long as those bytes
// stay there unchanged: once that file's writer has closed it, a read of them is served from
// here instead of from the file. The splitter reads back every slice right after cutting it,
// and the ring holds a whole floppy's bytes, so a slice is never read twice from the disk.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/linux/drives/write_gathering.h"

namespace platform::host {

// What a file is on the host, whatever its name.
struct FileKey {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileKey&) const = default;
};

class CopyRing {
 public:
  // Null when the memory cannot be had, nor a little more for what the copies allocate later (an
  // address space nearly spent): the programs then give their memory report.
  static std::unique_ptr<CopyRing> Make(std::size_t blockSize);
  // Whether a ring for `blockSize` could be had now.
  static bool Available(std::size_t blockSize);
  ~CopyRing();
  CopyRing(const CopyRing&) = delete;
  CopyRing& operator=(const CopyRing&) = delete;

  // The next block goes right after the bytes `tenant` carries in the ring. They move back to the
  // ring's start, keeping their place within a page, while they are few (just after a piece
  // went out) once no other piece fits after them, or when not even a block does.
  std::uint8_t* PlaceAfter(GatheredWrites& tenant);
  // With nothing carried in the ring, a block from `position` in its file goes at the same offset
  // within a cache line, a quarter page further within the page: the kernel's copies between two
  // addresses at different offsets within a cache line run at half speed.
  std::uint8_t* PlaceFor(off_t position);
  // The block placed or served last: what the copy buffer holds.
  std::uint8_t* block() const { return block_; }

  // The block was written whole to `file` from `position`, `count` bytes of it.
  void Wrote(FileKey file, off_t position, std::size_t count);
  // The file's writer closed it; `closed` is the file then.
  void Sealed(FileKey file, const struct stat& closed);
  // A file was opened. True when reads of it may be served from the ring: opened only for
  // reading, after its writer closed it, and still as it was then. Anything else about the
  // remembered file forgets it.
  bool Opened(FileKey file, const struct stat& opened, bool forWriting);
  // The remembered bytes no longer say what the file holds (written otherwise, cut, deleted).
  void Forget(FileKey file) {
    if (kept_.file == file) kept_ = {};
  }
  void ForgetAll() { kept_ = {}; }
  // `count` bytes of `file` from `position`, made the block when the ring holds them; nullptr
  // when it does not.
  std::uint8_t* Serve(FileKey file, off_t position, std::size_t count);

 private:
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kSkew = 1024;
  // A whole floppy's bytes and the placement within a page fit without moving the carried
  // bytes back; the rest is room for a piece and a block after the last one.
  static constexpr std::size_t kPieces = 7;

  struct Kept {
    FileKey file;
    off_t from = 0;  // in the file
    std::uint8_t* at = nullptr;
    std::size_t length = 0;
    bool sealed = false;
    off_t size = 0;  // the file when sealed
    timespec modified{}, changed{};
  };

  CopyRing(std::size_t blockSize, std::uint8_t* memory);
  static std::size_t BytesFor(std::size_t blockSize) { return 2 * kPage + kPieces * kPiece + 2 * blockSize; }
  // Maps the ring's bytes with the room beside them checked; nullptr when they cannot be had.
  static std::uint8_t* Map(std::size_t blockSize);

  bool Fits(const std::uint8_t* at, std::size_t count) const { return at + count <= memory_ + bytes_; }
  // Bytes about to be overwritten from `at`: the remembered ones there are gone.
  void Spoil(const std::uint8_t* at, std::size_t count);

  std::size_t blockSize_;
  std::size_t bytes_;
  std::uint8_t* memory_;  // mapped, page-aligned
  std::uint8_t* start_;  // the first whole page
  std::uint8_t* block_;
  bool served_ = false;  // the block is remembered bytes, not bytes just read
  Kept kept_;
};

}  // namespace platform::host
