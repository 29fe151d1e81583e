#pragma once
// A FAT12 medium in memory for tests and fuzzing: it records every write, refuses (and counts)
// any write outside its bytes, and can stop taking writes after a number of them, as a program
// killed at that moment leaves the medium.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/drives/fat12/volume.h"

namespace support {

class MemoryMedium : public platform::fat12::Medium {
 public:
  struct Recorded {
    std::uint64_t offset;
    std::string bytes;
  };

  explicit MemoryMedium(std::string bytes) : bytes_(std::move(bytes)) {}

  std::uint64_t Size() const override { return bytes_.size(); }
  int Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset > bytes_.size() || count > bytes_.size() - offset) return EIO;
    std::memcpy(buffer, bytes_.data() + offset, count);
    return 0;
  }
  int Write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    if (attempts != nullptr) ++*attempts;
    if (offset > bytes_.size() || count > bytes_.size() - offset) {
      ++outside;
      return EIO;
    }
    if (readOnly) return EROFS;
    if (failWith != 0) return failWith;
    writes.push_back({offset, std::string(static_cast<const char*>(buffer), count)});
    std::memcpy(bytes_.data() + offset, buffer, count);
    return 0;
  }
  int Sync() override { return 0; }
  int Check() override { return gone ? ENOMEDIUM : 0; }
  // A host disk that refuses writes for want of space says it has none.
  std::int64_t Room() override { return failWith == ENOSPC ? 0 : room; }
  bool Swappable() const override { return swappable; }

  const std::string& bytes() const { return bytes_; }

  // `before` with the first `count` recorded writes applied.
  std::string After(const std::string& before, std::size_t count) const {
    std::string image = before;
    for (std::size_t i = 0; i < count && i < writes.size(); ++i) image.replace(writes[i].offset, writes[i].bytes.size(), writes[i].bytes);
    return image;
  }

  std::vector<Recorded> writes;
  int outside = 0;        // writes refused because they lay outside the medium
  bool readOnly = false;  // writes fail with EROFS
  int failWith = 0;       // writes fail with this errno (ENOSPC: a full host disk)
  bool gone = false;      // the medium was taken out
  std::int64_t room = INT64_MAX;  // what the host disk has left for the image's holes
  bool swappable = false;         // a floppy drive, where another floppy can be put in
  int* attempts = nullptr;  // counts every write asked for, also once the medium is dropped

 private:
  std::string bytes_;
};

}  // namespace support
