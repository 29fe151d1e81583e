#pragma once
// The host folders behind the drive letters, the floppies of the box among them: what the
// service layer remembers of them to answer faster lives here, and is dropped in one call,
// Invalidate, when the user may have changed a medium or its files by hand; so do the answers
// that rest on it, the room a file has on its floppy and whether that floppy is still in. The
// service layer (dos.cpp) still resolves the paths and holds the table of open files.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "platform/linux/drives/drive.h"
#include "platform/linux/drives/name_lookup.h"
#include "platform/linux/drives/write_gathering.h"

namespace platform {

class FloppyBox;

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

  // A file the program holds open on a host folder.
  struct File {
    int fd = -1;
    std::string hostPath;
    std::uint8_t access = kReadOnly;  // 0 read, 1 write, 2 both
    int floppy = 0;                   // the box floppy the file lies on, 0 when not on the box
    bool removable = false;           // on A: or B:, whose medium can go while the file is open
    dev_t device = 0;                 // what the file is, noted at opening
    ino_t inode = 0;
    std::uint32_t seen = 0;           // removable files: waits() when last found in place,
    std::int64_t seenAt = 0;          // and the monotonic milliseconds then
    host::GatheredWrites gathered;    // the bytes written that wait for the rest of their piece
    bool servable = false;            // its reads may come from the bytes the copy ring remembers
  };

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

  void ForgetRoom() { room_.file = nullptr; }
  // A floppy holds what its clusters hold: of a write of `count` bytes at the file's position,
  // the bytes that fit in the clusters the file has and those still free on its floppy (in
  // `box`, or the folder A: or B: is in `roots`), so that a write past them is short as on a
  // full floppy.
  std::size_t RoomFor(const File& file, const FloppyBox* box, const std::array<std::string, 26>& roots,
                      std::size_t count);

  // A file on a floppy that was taken out of the drive: not ready until it is back (`box`: the
  // box behind A:, or null). On A: and B: the file must also still be
  // where it was opened: a medium pulled or unmounted (its folder gone) would otherwise take the
  // writes into a file nobody will ever see. A box floppy leaves by a swap, or by hand only
  // while the program waits for the user: its path is looked at once after each wait. A
  // mounted medium can go at any moment: its path is looked at every few milliseconds (many
  // blocks go in that time; a pulled medium is seen within a few).
  bool Swapped(File& file, const FloppyBox* box) const;

 private:
  // What the other entries of a floppy take, counted for the file written last, so that a copy
  // does not read the whole folder at every block. Only that file's writes keep it: any path
  // used, any close, any wait for the user (a medium changed by hand) forgets it.
  struct RoomCount {
    const File* file = nullptr;
    std::int64_t others = 0;
    std::int64_t largest = 0;  // the file's size at most, its writes since the count included
  };
  RoomCount room_;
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
