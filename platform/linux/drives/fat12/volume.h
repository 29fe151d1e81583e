#pragma once
// platform/linux/drives/fat12/: the FAT12 volume code of the image drive, built as the module
// the programs load when A: is an image or a floppy drive.
//
// A FAT12 volume on a floppy-sized medium (an image file or a floppy drive), read and written
// directly, as DOS leaves it: 8.3 names in code page 437 (upper case, blank padded, no long
// names written), both FATs kept equal, clusters taken first free from the start, the entry's
// size, first cluster, date and time set as DOS sets them. Every call returns a DOS error
// number (0 for success), as the file services do.
//
// Order of the writes, so that a kill at any moment damages at worst the file being written:
// - growing a file: its new data goes to clusters that are still free on the medium, then the
//   FAT sectors that link them (first copy, then second), then the directory entry with the new
//   size. A kill before the FAT leaves the file as it was; before the entry, a chain longer than
//   the size (lost clusters of that file only). No entry ever claims bytes that are not written.
// - giving space back (delete, truncate, create over a file): the directory entry first, then
//   the FAT. A kill in between leaves lost clusters, never a free cluster that an entry still
//   names (which the next file would share).
// - a FAT sector or entry that could not be written stays pending and goes out with the next
//   change (or Flush), after that change's data: the memory is ahead of the medium, never apart.
// On a floppy drive the data is pushed to the medium (fdatasync) before the FAT that links it,
// since the drive may reorder writes; on an image file the host keeps the order of the writes
// through a kill of the program.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fat12 {

// Byte-addressed storage under a volume. Calls return 0 or an errno.
class Medium {
 public:
  virtual ~Medium() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `count` bytes (a read past the end is EIO).
  virtual int Read(std::uint64_t offset, void* buffer, std::size_t count) = 0;
  virtual int Write(std::uint64_t offset, const void* buffer, std::size_t count) = 0;
  // Everything written so far reaches the medium.
  virtual int Sync() = 0;
  // What is written so far reaches the medium before what is written next (a no-op where the
  // host keeps the order anyway).
  virtual int Barrier() { return 0; }
  // The medium is still the one opened: ENOMEDIUM once an image file was removed or replaced.
  virtual int Check() { return 0; }
  // What the host keeps of the medium in memory is dropped, so that the next reads see a floppy
  // swapped in the drive meanwhile.
  virtual void Forget() {}
  // The host's space for the bytes from `offset` is taken before they are written, so that the
  // host's file system places them in one go instead of page by page (where that gains anything).
  virtual void Reserve(std::uint64_t offset, std::uint64_t count) {
    (void)offset;
    (void)count;
  }
  // Bytes the host can still store of the medium's unwritten parts (a sparse image's holes).
  virtual std::int64_t Room() { return INT64_MAX; }
  // Another medium can take its place under the same name while it is open (a floppy drive).
  virtual bool Swappable() const { return false; }
};

// An image file or a block device, written with pread/pwrite. A read-only file or mount gives a
// medium whose writes fail with EROFS. A block device is opened exclusively (EBUSY while it is
// mounted). Anything else (a folder, a pipe) is refused with EACCES. Returns 0 or the errno.
int OpenMedium(const std::string& hostPath, std::unique_ptr<Medium>& out);

// The boot sector values that a blank volume is made from.
struct Geometry {
  std::uint16_t bytesPerSector;
  std::uint8_t sectorsPerCluster;
  std::uint16_t reservedSectors;
  std::uint8_t fats;
  std::uint16_t rootEntries;
  std::uint16_t totalSectors;
  std::uint8_t media;
  std::uint16_t sectorsPerFat;
  std::uint16_t sectorsPerTrack;
  std::uint16_t heads;
};
inline constexpr Geometry k720K{512, 2, 1, 2, 112, 1440, 0xF9, 3, 9, 2};
inline constexpr Geometry k1200K{512, 1, 1, 2, 224, 2400, 0xF9, 7, 15, 2};
inline constexpr Geometry k1440K{512, 1, 1, 2, 224, 2880, 0xF0, 9, 18, 2};
inline constexpr Geometry k2880K{512, 2, 1, 2, 240, 5760, 0xF0, 9, 36, 2};

// The largest medium taken as a floppy (2.88 MB); anything larger is never written.
inline constexpr std::uint64_t kLargestFloppy = 2949120;

// Writes a blank volume onto the medium: boot sector, both FATs, an empty root directory
// (the data area is left as it is; a new image file stays sparse). Returns 0 or the errno.
int Format(Medium& medium, const Geometry& geometry, std::uint32_t serial);
// A new image file of that geometry, formatted (sparse where it is blank); an existing file is
// never overwritten (EEXIST). Returns 0 or the errno; nothing is left behind on failure.
int CreateImage(const std::string& hostPath, const Geometry& geometry);
// Removes from `folder` the blanks ("diskNNN.img.<pid>.new") that a process killed while making
// one left behind; never a file of a process still running, nor any other file.
void RemoveAbandonedBlanks(const std::string& folder);
// The same for the next blank of a box: when `nextPath` is not empty and names nothing yet (and
// the folder is not in memory, where a sync costs nothing), the blank for it is made ahead (whole and synced, under its making name) while the program goes on,
// and takes that name when it is asked for; anything else asked for drops it. Each blank is on
// the disk before it has its name, as with CreateImage.
int CreateImageAhead(const std::string& hostPath, const Geometry& geometry, const std::string& nextPath);
// The blank made ahead, if any, removed (the box is done with).
void DropImageAhead();
// A volume serial number as DOS makes one, from the date and time.
std::uint32_t NewSerial();

// The 11 bytes of a directory entry's name ("README  TXT") from a name as a program gives it
// ("readme.txt"): folded to upper case, at most 8 + 3 characters, no byte that a FAT name may
// not hold. False when DOS cannot store the name.
bool PackName(std::string_view name, std::uint8_t packed[11]);
// "README.TXT" from the 11 stored bytes.
std::string UnpackName(const std::uint8_t packed[11]);

struct Entry {
  std::string name;  // "README.TXT", cp437
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0, time = 0;
  std::uint16_t firstCluster = 0;
};

inline constexpr std::uint8_t kReadOnlyAttribute = 0x01;
inline constexpr std::uint8_t kDirectoryAttribute = 0x10;
inline constexpr std::uint8_t kArchiveAttribute = 0x20;

// The DOS date (high 16 bits) and time (low 16 bits) to stamp entries with.
using Clock = std::uint32_t (*)();
std::uint32_t LocalDosTime();

class Volume {
 public:
  using Path = std::vector<std::string>;  // cp437 names from the root

  // Reads the boot sector and the FAT and walks the directories. Refuses, without writing, a
  // medium that is not a floppy-sized FAT12 volume (31), or is shorter than its boot sector
  // says (161). A volume with cross-linked or looping chains, clusters out of range or sizes
  // beyond their chains is mounted for reading only: its changes fail with 160, since writing
  // to it could overwrite another file. `why` says what was wrong, for messages.
  static std::uint8_t Mount(std::unique_ptr<Medium> medium, std::unique_ptr<Volume>& out, std::string* why = nullptr);
  ~Volume();

  // 3Dh: an existing file, for reading, or for writing too. `file` is this volume's number.
  std::uint8_t Open(const Path& path, bool write, int& file);
  // 3Ch: created, or an existing file emptied; open for reading and writing. With `exclusive`
  // (5Bh) an existing file is refused with 80.
  std::uint8_t Create(const Path& path, bool exclusive, int& file);
  // Without `inDrive`, the drive holds another floppy or none: a floppy drive is then written
  // nothing more for this file (an image file, which is its floppy, is).
  std::uint8_t Close(int file, bool inDrive = true);
  // Reads from `position`; fewer bytes than asked at the end of the file.
  std::uint8_t Read(int file, std::uint32_t position, void* buffer, std::uint32_t count, std::uint32_t& done);
  // Writes at `position`; a gap after the end reads as zeros. A full volume gives a short
  // write without error, as DOS does. Bytes appended to a file are held back until they complete
  // a piece that ends on a 256 KiB boundary of the medium (or anything else looks at the volume):
  // a kill loses them as it loses a write not yet made, and the medium stays as after the last
  // piece. They are held only while the floppy and the host have room for them.
  std::uint8_t Write(int file, std::uint32_t position, const void* buffer, std::uint32_t count, std::uint32_t& done);
  // The file's size becomes `size` (cut, or grown with zeros).
  std::uint8_t Truncate(int file, std::uint32_t size);
  std::uint8_t Size(int file, std::uint32_t& size);
  std::uint8_t Delete(const Path& path);
  // 56h: a file takes a new name, in its directory or another one of the volume; a name that
  // is taken is refused with 5, as is a directory.
  std::uint8_t Rename(const Path& from, const Path& to);
  // 5700h: the date and time in the file's entry, and where the entry lies (what tells this
  // file from another on the volume).
  std::uint8_t Stamp(int file, std::uint16_t& date, std::uint16_t& time, std::uint64_t& where);
  std::uint8_t MakeDirectory(const Path& path);
  // 0 when the path names a directory (the root included); `stored` receives its names as
  // the volume holds them ("JEUX").
  std::uint8_t FindDirectory(const Path& path, Path& stored);
  // The entries of a directory, without ".", "..", long-name parts and the volume label.
  std::uint8_t List(const Path& directory, std::vector<Entry>& entries);
  std::int64_t FreeBytes() const;
  std::int64_t TotalBytes() const;
  // Every pending change to the medium, and the medium synced.
  std::uint8_t Flush();

  std::uint32_t serial() const;
  bool damaged() const;
  // Clusters the FAT found taken at mount that no file needs: named by no entry, or linked past
  // their file's size (lost, as fsck.fat gives them back).
  std::uint32_t lostClusters() const;
  bool anyOpen() const;
  // Whether the medium now holds what this volume holds in memory (bytes held back aside) (the same floppy, unchanged
  // by anyone else): the boot sector, the FAT and the directory sectors read so far are read
  // again and compared.
  bool SameAsMedium();
  Clock clock = LocalDosTime;

 private:
  Volume();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::fat12
