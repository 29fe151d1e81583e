// What the service layer knows of the host folders and floppies: counted room, the last free
// space answer, and when each stops holding.
#include "platform/linux/drives/folder_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/linux/drives/host_file.h"
#include "platform/linux/drives/linux_dos.h"

namespace platform {

std::int64_t FolderDrive::MonotonicMilliseconds() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t FolderDrive::ClusterBytesIn(const std::string& folder, std::int64_t limit, int depth) {
  struct Count {
    const std::string& folder;
    std::int64_t limit;
    int depth;
    std::int64_t total = 0;
  } count{folder, limit, depth};
  host::ForEachEntry(
      folder,
      [](void* context, int folderFd, const char* name) {
        Count& c = *static_cast<Count*>(context);
        struct stat st {};
        if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
        if (S_ISDIR(st.st_mode)) {
          c.total += kClusterBytes;
          if (c.depth < 32 && c.total <= c.limit) {
            c.total += ClusterBytesIn(host::Join(c.folder, name), c.limit - c.total, c.depth + 1);
          }
        } else {
          c.total += (static_cast<std::int64_t>(st.st_size) + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
        }
        return c.total <= c.limit;
      },
      &count);
  return count.total;
}

void FolderDrive::Invalidate(Drive::Reason) {
  ++waits_;
  ForgetRoom();
  names.Forget();
}

std::size_t FolderDrive::RoomFor(const File& file, const FloppyBox* box, const std::array<std::string, 26>& roots,
                                 std::size_t count) {
  off_t at = file.gathered.Position(file.fd);
  if (!file.removable || at < 0) return count;
  auto clusters = [](std::int64_t bytes) { return (bytes + kClusterBytes - 1) / kClusterBytes * kClusterBytes; };
  RoomCount& room = room_;
  // While the floppy holds the file at its largest, the file's own size does not change the
  // room (the others leave the same end): it is only asked for when the floppy is that full.
  std::int64_t size = std::max<std::int64_t>(room.largest, at);
  if (room.file != &file || room.others + clusters(size) > kFloppyBytes) {
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return count;
    // The bytes still gathered count as written: the file is that much longer than the host's.
    size = file.gathered.SizeWith(st.st_size);
    if (room.file != &file) {
      // The folder of the medium in A: or B: that holds the file.
      const bool onA = box == nullptr && !roots[0].empty() && host::IsInside(file.hostPath, roots[0]);
      const std::int64_t all = ClusterBytesIn(file.floppy != 0 && box != nullptr ? box->CurrentFolder() : roots[onA ? 0 : 1], kFloppyBytes);
      // A count cut short at a full floppy is not kept: it holds only part of the others.
      room = {all <= kFloppyBytes ? &file : nullptr, all - clusters(st.st_size), 0};
    }
  }
  std::int64_t used = room.others + clusters(size);
  std::int64_t end = clusters(size) + std::max<std::int64_t>(0, kFloppyBytes - used);
  const auto limit = std::clamp<std::int64_t>(end - at, 0, static_cast<std::int64_t>(count));
  room.largest = std::max<std::int64_t>(size, at + limit);
  return static_cast<std::size_t>(limit);
}

bool FolderDrive::Swapped(File& file, const FloppyBox* box) const {
  if (file.floppy != 0 && box != nullptr && box->current() != file.floppy) return true;
  if (!file.removable) return false;
  if (file.seen == waits_ && file.floppy != 0) return false;
  const std::int64_t now = MonotonicMilliseconds();
  if (file.seen == waits_ && now - file.seenAt < kMediumCheckMilliseconds) return false;
  struct stat there {};
  if (::stat(file.hostPath.c_str(), &there) != 0 || there.st_dev != file.device || there.st_ino != file.inode) return true;
  file.seen = waits_;
  file.seenAt = now;
  return false;
}

std::int32_t FolderDrive::FreeSpace(const std::string& root, char letter, int floppy, std::uint32_t before) {
  struct stat there {};
  if (::stat(root.c_str(), &there) != 0 || !S_ISDIR(there.st_mode)) return -1;
  // The same question again at once, with no other service in between: the floppy still in
  // the drive has the room it had a moment ago, without reading its folder again.
  FreeAnswer& last = lastFree_;
  const std::int64_t now = MonotonicMilliseconds();
  if (last.services == before && last.waits == waits_ && now - last.at < kMediumCheckMilliseconds &&
      last.device == there.st_dev && last.inode == there.st_ino && last.letter == letter && last.floppy == floppy) {
    return last.free;
  }
  struct statvfs fs {};
  if (::statvfs(root.c_str(), &fs) != 0) return -1;
  std::int64_t hostFree = static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
  std::int64_t free = hostFree;
  if (letter == 'A' || letter == 'B') {
    std::int64_t used = ClusterBytesIn(root, kFloppyBytes, 0);
    free = std::min(hostFree, std::max<std::int64_t>(0, kFloppyBytes - used));
  }
  const auto answer = static_cast<std::int32_t>(std::clamp<std::int64_t>(free, 0, INT32_MAX));
  last = {letter, floppy, services_, waits_, now, there.st_dev, there.st_ino, answer};
  return answer;
}

}  // namespace platform
