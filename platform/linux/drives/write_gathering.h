#pragma once
// Writes of a file gathered into whole 256 KiB pieces at 256 KiB-aligned offsets. The programs
// write 65535-byte blocks, so every block would start one byte further from a page boundary;
// the page cache serves such writes far slower than aligned ones, and large aligned ones let it
// take its pages in large runs (a quarter of a MiB measured faster than 64 KiB, a whole MiB no
// better). The bytes beyond the last boundary are carried until the next writes complete their
// piece, or until a flush.
//
// A piece that fails is reported on the write that made it due: that write then counts as not
// done (the carried bytes of earlier writes stay carried unless they reached the file), so a
// retry of the same block at the same position writes the same piece again.
//
// Bytes are carried only while the medium has room for them (its free space, and the space
// taken for them from the file system before, which a quota refuses) and the file stays under
// the process's size limit: near a full disk a write goes out whole at once, so that a full medium
// fails the write that fills it, as an unwritten one would, and never a later flush. A cut drops
// the carried bytes past it without writing them.
//
// Blocks that come from the copy ring (copy_ring.h) are not copied at all: their carried bytes
// stay where they are, and the ring puts the next block right after them, so that the next
// piece goes out in one stretch.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace platform::host {

inline constexpr std::size_t kPiece = 256 * 1024;

class GatheredWrites {
 public:
  // Appends `count` bytes at the file's position; 0 or the errno of the piece that failed.
  int Write(int fd, const void* bytes, std::size_t count);
  // The same for bytes that stay where they are until the tail is moved (MoveTail) or set
  // aside (SetAside): their carried part is not copied.
  int WriteInPlace(int fd, std::uint8_t* bytes, std::size_t count);
  // Writes the carried bytes out, then goes where Seek asked; 0 or an errno (they stay carried then).
  int Flush(int fd);
  // Moves the file's position; the carried bytes stay carried until the file is next used.
  int Seek(int fd, off_t at);
  // Cuts the file at its position: the carried bytes past it are dropped, those before it
  // written out first. 0 or an errno.
  int Cut(int fd);
  // Where the next byte goes, the carried ones counted; -1 (with errno) when the host cannot say.
  off_t Position(int fd) const;
  // The file's size with the carried bytes.
  off_t SizeWith(off_t hostSize) const;
  std::size_t carried() const { return carried_; }

  // Carried bytes that lie where a write in place left them, not in this object's memory.
  bool InPlace() const { return inPlace_ && carried_ > 0; }
  // Where they start and just past them (InPlace() only).
  std::uint8_t* TailStart() const { return tail_; }
  std::uint8_t* TailEnd() const { return tail_ + carried_; }
  // Moves them to `to` (InPlace() only; the areas may overlap).
  void MoveTail(std::uint8_t* to);
  // Copies them into this object's memory: the place they were in is about to be reused.
  void SetAside();

  // Space reserved as the pieces go out spares the file system a delayed allocation for every
  // page (not on a file system in memory, which has none). Ahead: once a file is long, a MiB
  // ahead of the pieces. Pieces: each piece's space just before it is written, so nothing is
  // left past the end. Ahead, once the file is long, the space of bytes about to be carried is
  // also reserved up to their piece's end, as their room. Call before the first write.
  void ReserveAhead() { reserving_ = Reserving::kAhead; }
  void ReservePieces() { reserving_ = Reserving::kPieces; }
  // Gives back what was reserved past the file's end; 0 or an errno. Before a close.
  int GiveBackReserve(int fd);

  // Gives the memory back (after a flush or when the file is dropped). The object is plain data
  // that its owner copies as it likes; only this frees what the first copying write took.
  void Release();

 private:
  int WriteDue(int fd, const std::uint8_t* bytes, std::size_t count, std::size_t& head);
  bool Reserve(int fd, off_t to);
  bool Carriable(int fd, off_t end);
  std::uint8_t* Store();

  // Carried bytes written by copy, placed so that they do not lie at the same offset within a
  // page as their place in the file: a copy between two addresses 4 KiB apart runs far slower.
  std::uint8_t* store_ = nullptr;
  std::uint8_t* tail_ = nullptr;  // in store_, or in place
  std::size_t carried_ = 0;
  off_t tailAt_ = 0;  // file offset of the first carried byte; the host's position is there
  bool inPlace_ = false;
  enum class Reserving : std::uint8_t { kNone, kAhead, kPieces };
  Reserving reserving_ = Reserving::kNone;
  off_t reservedTo_ = 0;  // the space before it is reserved
  off_t seekTo_ = -1;     // a position asked for while bytes were carried
  // What may still be carried before the medium's room and the size limit are looked at again.
  std::int64_t room_ = -1;
  off_t limit_ = 0;
};

}  // namespace platform::host
