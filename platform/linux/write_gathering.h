#pragma once
// Writes of a file gathered into whole 64 KiB pieces at 64 KiB-aligned offsets. The programs
// write 65535-byte blocks, so every block would start one byte further from a page boundary;
// the page cache serves such writes far slower than aligned ones. The bytes beyond the last
// boundary are carried until the next write completes their piece, or until a flush.
//
// A piece that fails is reported on the write that made it due: that write then counts as not
// done (the carried bytes of earlier writes stay carried), so a retry of the same block at the
// same position writes the same piece again.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace platform::host {

inline constexpr std::size_t kPiece = 65536;

class GatheredWrites {
 public:
  // Appends `count` bytes at the file's position; 0 or the errno of the piece that failed.
  int Write(int fd, const void* bytes, std::size_t count);
  // Writes the carried bytes out; 0 or an errno (they stay carried then).
  int Flush(int fd);
  // Where the next byte goes, the carried ones counted; -1 (with errno) when the host cannot say.
  off_t Position(int fd) const;
  // The file's size with the carried bytes.
  off_t SizeWith(off_t hostSize) const;
  std::size_t carried() const { return carried_; }
  // Gives the memory back (after a flush or when the file is dropped). The object is plain data
  // that its owner copies as it likes; only this frees what the first write took.
  void Release();

 private:
  // The carried bytes, placed so that they do not lie at the same offset within a page as
  // their place in the file: a copy between two addresses 4 KiB apart runs far slower.
  std::uint8_t* store_ = nullptr;
  std::uint8_t* tail_ = nullptr;
  std::size_t carried_ = 0;
  off_t tailAt_ = 0;  // file offset of the first carried byte; the host's position is there
};

}  // namespace platform::host
