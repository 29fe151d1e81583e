// Gathering writes into aligned pieces: one writev of the carried bytes and the head of the new
// ones, the rest carried.
#include "platform/linux/write_gathering.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform::host {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kTailPlacement = 1024;  // within a page; see the header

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

int GatheredWrites::Write(int fd, const void* bytes, std::size_t count) {
  if (count == 0) return 0;
  if (carried_ == 0) {
    tailAt_ = ::lseek(fd, 0, SEEK_CUR);
    if (tailAt_ < 0) return errno;
  }
  if (store_ == nullptr) {
    store_ = new std::uint8_t[kPiece + kPage];
    const auto address = reinterpret_cast<std::uintptr_t>(store_);
    tail_ = store_ + (kPage + kTailPlacement - address % kPage) % kPage;
  }
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  const off_t end = tailAt_ + static_cast<off_t>(carried_ + count);
  const off_t boundary = end / static_cast<off_t>(kPiece) * static_cast<off_t>(kPiece);
  if (boundary <= tailAt_) {
    std::memcpy(tail_ + carried_, in, count);
    carried_ += count;
    return 0;
  }
  const auto due = static_cast<std::size_t>(boundary - tailAt_);
  const std::size_t head = due - carried_;  // of the new bytes, those that complete the pieces
  iovec parts[2] = {{tail_, carried_}, {const_cast<std::uint8_t*>(in), head}};
  std::size_t done = 0;
  if (int e = WriteVector(fd, carried_ > 0 ? parts : parts + 1, carried_ > 0 ? 2 : 1, done); e != 0) {
    // Back to where the carried bytes start: the retry writes the same piece again.
    if (done > 0) ::lseek(fd, tailAt_, SEEK_SET);
    return e;
  }
  tailAt_ = boundary;
  carried_ = count - head;
  std::memcpy(tail_, in + head, carried_);
  return 0;
}

int GatheredWrites::Flush(int fd) {
  if (carried_ == 0) return 0;
  iovec part{tail_, carried_};
  std::size_t done = 0;
  if (int e = WriteVector(fd, &part, 1, done); e != 0) {
    if (done > 0) ::lseek(fd, tailAt_, SEEK_SET);
    return e;
  }
  tailAt_ += static_cast<off_t>(carried_);
  carried_ = 0;
  return 0;
}

void GatheredWrites::Release() {
  delete[] store_;
  store_ = tail_ = nullptr;
  carried_ = 0;
}

off_t GatheredWrites::Position(int fd) const {
  if (carried_ > 0) return tailAt_ + static_cast<off_t>(carried_);
  return ::lseek(fd, 0, SEEK_CUR);
}

off_t GatheredWrites::SizeWith(off_t hostSize) const {
  const off_t end = tailAt_ + static_cast<off_t>(carried_);
  return carried_ > 0 && end > hostSize ? end : hostSize;
}

}  // namespace platform::host
