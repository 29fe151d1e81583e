#pragma once
// The host folders behind the drive letters, the floppies of the box among them: what the
// service layer remembers of them to answer faster lives here, and is dropped in one call,
// Invalidate, when the user may have changed a medium or its files by hand. The service layer
// (dos.cpp) still resolves the paths and holds the open files.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/linux/drives/drive.h"
#include "platform/linux/drives/name_lookup.h"

namespace platform {

class FolderDrive {
 public:
  // An empty formatted 1.44 MB floppy, and its allocation unit.
  static constexpr std::int64_t kFloppyBytes = 1457664;
  static constexpr std::int64_t kClusterBytes = 512;
  // How often the path of a file open on a mounted medium is looked at, at most.
  static constexpr std::int64_t kMediumCheckMilliseconds = 5;

  static std::int64_t MonotonicMilliseconds();
  // Bytes that the entries of a folder take on a FAT floppy: every file rounded up to whole
  // clusters, every subfolder one cluster plus what it holds. Stops counting once past `limit`.
  static std::int64_t ClusterBytesIn(const std::string& folder, std::int64_t limit, int depth = 0);

  void Invalidate(Drive::Reason reason);
  // How many times Invalidate ran: a file found in place since the last one is still there, as
  // far as a floppy nobody takes out without a wait goes.
  std::uint32_t waits() const { return waits_; }

  // Every file service, counted: the free-space answer is only given again when none ran since.
  void Served() { ++services_; }
  std::uint32_t services() const { return services_; }
  // The bytes free in `root`, the folder of drive `letter` (`floppy`: the box's floppy in it, or
  // 0), capped at what a floppy holds on A: and B:; -1 when it is no folder. `before`: the
  // services counted before this question's own.
  std::int32_t FreeSpace(const std::string& root, char letter, int floppy, std::uint32_t before);

  FolderNames names;  // folders read, and the aliases given out in this run

  // What the other entries of a floppy take, counted for the file written last (`file`, one of
  // the service layer's open files, only compared), so that a copy does not read the whole
  // folder at every block. Only that file's writes keep it: any path used, any close, any wait
  // for the user (a medium changed by hand) forgets it.
  struct RoomCount {
    const void* file = nullptr;
    std::int64_t others = 0;
    std::int64_t largest = 0;  // the file's size at most, its writes since the count included
  };
  RoomCount room;
  void ForgetRoom() { room.file = nullptr; }

 private:
  // The last answer of FreeSpace, and when and where it was given.
  struct FreeAnswer {
    char letter = 0;
    int floppy = 0;
    std::uint32_t services = 0;
    std::uint32_t waits = 0;
    std::int64_t at = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::int32_t free = 0;
  };
  FreeAnswer lastFree_;
  std::uint32_t services_ = 0;
  std::uint32_t waits_ = 1;
};

}  // namespace platform
