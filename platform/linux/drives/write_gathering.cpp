// Gathering writes into aligned pieces: one writev of the carried bytes and the head of the new
// ones, the rest carried.
#include "platform/linux/drives/write_gathering.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform::host {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kTailPlacement = 1024;  // within a page; see the header
// How far ahead of the pieces written the space is reserved: more gains nothing measurable,
// and it is what a killed program can leave reserved past the file's end. Only past the first
// few MiB: a short file gains nothing, and giving its reserve back at close costs a wait.
constexpr off_t kReserve = 1 << 20;
constexpr off_t kReserveFrom = 8 << 20;
constexpr int kNothingDue = -1;  // not an errno
// Room kept free beside the carried bytes for what the file system needs to place them.
constexpr std::int64_t kRoomMargin = kPiece;

// A file system in memory has no blocks to allocate: space reserved there is only its pages
// taken one call earlier, which measured slower than letting the writes take them.
bool InMemory(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

// All of the vector, or the errno of the first failure (a write that moves nothing is a full
// medium). `done` tells how far it got.
int WriteVector(int fd, iovec* parts, int count, std::size_t& done) {
  done = 0;
  while (count > 0) {
    ssize_t n = ::writev(fd, parts, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
    auto left = static_cast<std::size_t>(n);
    while (count > 0 && left >= parts->iov_len) {
      left -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<std::uint8_t*>(parts->iov_base) + left;
      parts->iov_len -= left;
    }
  }
  return 0;
}

}  // namespace

std::uint8_t* GatheredWrites::Store() {
  if (store_ == nullptr) store_ = new std::uint8_t[kPiece + kPage];
  const auto address = reinterpret_cast<std::uintptr_t>(store_);
  return store_ + (kPage + kTailPlacement - address % kPage) % kPage;
}

// Reserves the space up to `to`. False only when the disk or a quota refuses it now; where the
// host cannot reserve (a file system in memory, no such call) reserving stops there.
bool GatheredWrites::Reserve(int fd, off_t to) {
  if (reservedTo_ == 0 && InMemory(fd)) {
    reserving_ = Reserving::kNone;
    return true;
  }
  const off_t from = std::max(reservedTo_, tailAt_);
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, from, to - from) == 0) {
    reservedTo_ = to;
    return true;
  }
  if (errno == ENOSPC || errno == EDQUOT) return false;
  reserving_ = Reserving::kNone;
  return true;
}

// Whether bytes up to `end` may stay carried: the medium has room for them, and the file may
// grow that far. The room is asked for again once what was counted is used up, at every write
// near a full medium. A quota is not in that room (a user's or a group's, a btrfs quota group):
// the space for the bytes is reserved before they are carried, up to the end of their piece as
// the pieces are reserved (the file's extents stay whole pieces; the rest goes back at the
// close). A quota refuses it then, and the bytes go out at once: the write that fills the quota
// fails, never a later flush. Only where space is reserved ahead anyway (a long file on a fixed
// disk): on a floppy's slice or a short file it cost a cut a quarter more time, measured.
bool GatheredWrites::Carriable(int fd, off_t end) {
  if (room_ < 0 || limit_ == 0) {
    struct statvfs fs {};
    room_ = ::fstatvfs(fd, &fs) == 0 ? static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize) -
                                           kRoomMargin - (end - tailAt_)
                                     : std::numeric_limits<std::int64_t>::max();
    rlimit size {};
    limit_ = ::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY
                 ? static_cast<off_t>(std::min<rlim_t>(size.rlim_cur, std::numeric_limits<off_t>::max()))
                 : std::numeric_limits<off_t>::max();
  }
  return room_ >= 0 && end <= limit_ &&
         (end <= reservedTo_ || reserving_ != Reserving::kAhead || end <= kReserveFrom ||
          Reserve(fd, (end + kPiece - 1) / kPiece * kPiece));
}

// Writes the carried bytes and the first `head` of `bytes` that complete the pieces due, once
// the file's position is known; all of them when they could not stay carried. kNothingDue when
// no piece is complete yet (`head` is then 0).
int GatheredWrites::WriteDue(int fd, const std::uint8_t* bytes, std::size_t count, std::size_t& head) {
  head = 0;
  if (carried_ == 0) {
    tailAt_ = ::lseek(fd, 0, SEEK_CUR);
    if (tailAt_ < 0) return errno;
  }
  const off_t end = tailAt_ + static_cast<off_t>(carried_ + count);
  off_t boundary = end / static_cast<off_t>(kPiece) * static_cast<off_t>(kPiece);
  room_ -= static_cast<std::int64_t>(count);
  if (boundary < end && !Carriable(fd, end)) boundary = end;
  if (boundary <= tailAt_) return kNothingDue;
  const bool reserve = reserving_ == Reserving::kPieces || (reserving_ == Reserving::kAhead && boundary > kReserveFrom);
  // A refusal here leaves the piece's write to fail by itself.
  if (reserve && boundary > reservedTo_) Reserve(fd, reserving_ == Reserving::kAhead ? boundary + kReserve : boundary);
  const auto due = static_cast<std::size_t>(boundary - tailAt_);
  head = due - carried_;
  // One stretch when the new bytes follow the carried ones in memory.
  const bool joined = carried_ > 0 && tail_ + carried_ == bytes;
  iovec parts[2] = {{tail_, joined ? due : carried_}, {const_cast<std::uint8_t*>(bytes), head}};
  const int first = carried_ > 0 ? 0 : 1, last = joined ? 1 : 2;
  std::size_t done = 0;
  if (int e = WriteVector(fd, parts + first, last - first, done); e != 0) {
    // The carried bytes that reached the file are the earlier writes' and stay written. Back to
    // where the bytes still carried start: the retry writes the same piece again.
    if (carried_ > 0 && done >= carried_) {
      tailAt_ += static_cast<off_t>(carried_);
      carried_ = 0;
      inPlace_ = false;
    }
    if (done > 0) ::lseek(fd, tailAt_, SEEK_SET);
    head = 0;
    return e;
  }
  tailAt_ = boundary;
  return 0;
}

int GatheredWrites::Write(int fd, const void* bytes, std::size_t count) {
  if (count == 0) return 0;
  if (seekTo_ >= 0) {
    if (int e = Flush(fd); e != 0) return e;
  }
  SetAside();
  if (carried_ == 0) tail_ = Store();
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  std::size_t head = 0;
  if (int e = WriteDue(fd, in, count, head); e != 0) {
    if (e != kNothingDue) return e;
    std::memcpy(tail_ + carried_, in, count);
    carried_ += count;
    return 0;
  }
  carried_ = count - head;
  std::memcpy(tail_, in + head, carried_);
  return 0;
}

int GatheredWrites::WriteInPlace(int fd, std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return 0;
  if (seekTo_ >= 0) {
    if (int e = Flush(fd); e != 0) return e;
  }
  std::size_t head = 0;
  if (int e = WriteDue(fd, bytes, count, head); e != 0) {
    if (e != kNothingDue) return e;
    // Nothing due: the bytes join the carried ones, where they are when that is possible.
    if (carried_ == 0) {
      tail_ = bytes;
      inPlace_ = true;
    } else if (tail_ + carried_ != bytes) {
      SetAside();
      std::memcpy(tail_ + carried_, bytes, count);
    }
    carried_ += count;
    return 0;
  }
  carried_ = count - head;
  tail_ = bytes + head;
  inPlace_ = true;
  return 0;
}

void GatheredWrites::MoveTail(std::uint8_t* to) {
  std::memmove(to, tail_, carried_);
  tail_ = to;
}

void GatheredWrites::SetAside() {
  if (!inPlace_) return;
  inPlace_ = false;
  std::uint8_t* to = Store();
  std::memmove(to, tail_, carried_);
  tail_ = to;
}

int GatheredWrites::Flush(int fd) {
  if (carried_ > 0) {
    iovec part{tail_, carried_};
    std::size_t done = 0;
    if (int e = WriteVector(fd, &part, 1, done); e != 0) {
      if (done > 0) ::lseek(fd, tailAt_, SEEK_SET);
      return e;
    }
    tailAt_ += static_cast<off_t>(carried_);
    carried_ = 0;
    inPlace_ = false;
  }
  if (seekTo_ >= 0) {
    const off_t to = seekTo_;
    seekTo_ = -1;
    if (::lseek(fd, to, SEEK_SET) < 0) return errno;
  }
  return 0;
}

int GatheredWrites::Seek(int fd, off_t at) {
  if (carried_ == 0) return ::lseek(fd, at, SEEK_SET) < 0 ? errno : 0;
  seekTo_ = at == tailAt_ + static_cast<off_t>(carried_) ? -1 : at;
  return 0;
}

int GatheredWrites::Cut(int fd) {
  if (seekTo_ >= 0 && carried_ > 0) {
    carried_ = seekTo_ > tailAt_ ? std::min(carried_, static_cast<std::size_t>(seekTo_ - tailAt_)) : 0;
    if (carried_ == 0) inPlace_ = false;
  }
  if (int e = Flush(fd); e != 0) return e;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(fd, at) != 0) return errno;
  return 0;
}

int GatheredWrites::GiveBackReserve(int fd) {
  if (reservedTo_ == 0) return 0;
  const off_t reserved = reservedTo_;
  reservedTo_ = 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_size < reserved && ::ftruncate(fd, st.st_size) != 0) return errno;
  return 0;
}

void GatheredWrites::Release() {
  delete[] store_;
  store_ = tail_ = nullptr;
  carried_ = 0;
  inPlace_ = false;
}

off_t GatheredWrites::Position(int fd) const {
  if (seekTo_ >= 0) return seekTo_;
  if (carried_ > 0) return tailAt_ + static_cast<off_t>(carried_);
  return ::lseek(fd, 0, SEEK_CUR);
}

off_t GatheredWrites::SizeWith(off_t hostSize) const {
  const off_t end = tailAt_ + static_cast<off_t>(carried_);
  return carried_ > 0 && end > hostSize ? end : hostSize;
}

}  // namespace platform::host
