// Where blocks go in the copy ring, and the bytes it remembers for a read back.
#include "platform/linux/drives/copy_ring.h"

#include <sys/mman.h>

namespace platform::host {

namespace {

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// What the copies may still allocate once the ring is there (the gathering of a file written by
// copy, names, the screen): asked for with the ring, so that a nearly spent address space fails
// here, where the programs report it, and not later in the middle of a copy.
constexpr std::size_t kRoomBeside = 1 << 20;

std::uint8_t* CopyRing::Map(std::size_t blockSize) {
  const std::size_t bytes = (BytesFor(blockSize) + kPage - 1) / kPage * kPage;
  void* memory = ::mmap(nullptr, bytes + kRoomBeside, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  ::munmap(static_cast<std::uint8_t*>(memory) + bytes, kRoomBeside);
  return static_cast<std::uint8_t*>(memory);
}

bool CopyRing::Available(std::size_t blockSize) {
  std::uint8_t* memory = Map(blockSize);
  if (memory != nullptr) ::munmap(memory, BytesFor(blockSize));
  return memory != nullptr;
}

std::unique_ptr<CopyRing> CopyRing::Make(std::size_t blockSize) {
  std::uint8_t* memory = Map(blockSize);
  if (memory == nullptr) return nullptr;
  return std::unique_ptr<CopyRing>(new CopyRing(blockSize, memory));
}

CopyRing::CopyRing(std::size_t blockSize, std::uint8_t* memory)
    : blockSize_(blockSize), bytes_(BytesFor(blockSize)), memory_(memory), start_(memory), block_(memory) {}

CopyRing::~CopyRing() { ::munmap(memory_, bytes_); }

std::uint8_t* CopyRing::PlaceAfter(GatheredWrites& tenant) {
  const bool few = tenant.carried() < blockSize_;
  if (!Fits(tenant.TailEnd(), blockSize_) || (few && !Fits(tenant.TailEnd(), kPiece + blockSize_))) {
    std::uint8_t* to = start_ + static_cast<std::size_t>(tenant.TailStart() - start_) % kPage;
    Spoil(to, tenant.carried());
    tenant.MoveTail(to);
  }
  block_ = tenant.TailEnd();
  served_ = false;
  Spoil(block_, blockSize_);
  return block_;
}

std::uint8_t* CopyRing::PlaceFor(off_t position) {
  block_ = start_ + (static_cast<std::size_t>(position < 0 ? 0 : position) + kSkew) % kPage;
  served_ = false;
  Spoil(block_, blockSize_);
  return block_;
}

void CopyRing::Spoil(const std::uint8_t* at, std::size_t count) {
  if (kept_.length != 0 && at < kept_.at + kept_.length && kept_.at < at + count) kept_ = {};
}

void CopyRing::Wrote(FileKey file, off_t position, std::size_t count) {
  if (served_) {
    // Remembered bytes written elsewhere in their own file: what is remembered may be stale.
    Forget(file);
    return;
  }
  const bool follows = kept_.length != 0 && kept_.file == file && !kept_.sealed && kept_.at + kept_.length == block_ &&
                       kept_.from + static_cast<off_t>(kept_.length) == position;
  if (follows) {
    kept_.length += count;
  } else {
    kept_ = {file, position, block_, count};
  }
}

void CopyRing::Sealed(FileKey file, const struct stat& closed) {
  if (kept_.file != file || kept_.length == 0) return;
  kept_.sealed = true;
  kept_.size = closed.st_size;
  kept_.modified = closed.st_mtim;
  kept_.changed = closed.st_ctim;
}

bool CopyRing::Opened(FileKey file, const struct stat& opened, bool forWriting) {
  if (kept_.file != file || kept_.length == 0) return false;
  const bool unchanged = kept_.sealed && opened.st_size == kept_.size && Same(opened.st_mtim, kept_.modified) &&
                         Same(opened.st_ctim, kept_.changed);
  if (forWriting || !unchanged) {
    kept_ = {};
    return false;
  }
  return true;
}

std::uint8_t* CopyRing::Serve(FileKey file, off_t position, std::size_t count) {
  if (!kept_.sealed || kept_.file != file || position < kept_.from ||
      position + static_cast<off_t>(count) > kept_.from + static_cast<off_t>(kept_.length)) {
    return nullptr;
  }
  block_ = kept_.at + (position - kept_.from);
  served_ = true;
  return block_;
}

}  // namespace platform::host
