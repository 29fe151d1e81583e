#pragma once
// The DOS file services (int 21h) over the host file system: a drive table that maps letters to
// host folders, a current directory per drive, FAT-like case-insensitive names in code page 437,
// the floppy box behind A:, and host errors turned into DOS error numbers.
//
// Paths and names here are cp437 bytes, as the programs hold them. Every call returns a DOS
// error number (0 for success); see dos_errors.h for the one table that makes them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FloppyBox;

using Handle = int;  // a DOS file handle; -1 is none
inline constexpr Handle kNoHandle = -1;

// Access modes of function 3Dh.
inline constexpr std::uint8_t kReadOnly = 0;
inline constexpr std::uint8_t kReadWrite = 2;

// Where a test may make a DOS service fail (fault injection). The hook receives the operation
// and the host path of the file it works on, and returns the DOS error to report, or 0 to let the
// call run; for kRead/kWrite a non-zero `shortCount` (see FaultResult) makes a short transfer.
// kSeek covers Seek and Position, kSize covers Size and LargeSize (hostPath: the handle's file);
// kFreeSpace receives the drive's folder, and any error there makes FreeSpace report -1. kCreate
// covers both creations, kSize also the file stamp, kRename receives the old name's host path.
enum class DosOp : std::uint8_t {
  kOpen, kCreate, kRead, kWrite, kClose, kDelete, kMakeDirectory, kChangeDirectory, kSeek, kSize, kFreeSpace,
  kCommit, kRename
};
struct FaultResult {
  std::uint8_t error = 0;          // DOS error to report instead of running the call
  // read/write: move at most this many bytes; without `error` that is a short transfer, with
  // it the error comes after those bytes (a disk that fills up half-way).
  std::optional<std::uint32_t> shortCount;
};
using FaultHook = std::function<FaultResult(DosOp, const std::string& hostPath)>;

// What function 5700h tells of a file: the date and time of its last writing, in DOS form, and
// whatever else the host knows that tells one file, and one version of it, from another (on Linux
// its device, inode and modification time to the nanosecond). Equal stamps: the same file, not
// written since.
struct FileStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::uint64_t host[3] = {};
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct DosConfig {
  // The environment as a map (TRONSEK_DRIVE_C, TRONSEK_DRIVE_<L>, TRONSEK_DRIVE_A,
  // TRONSEK_FLOPPIES, XDG_DATA_HOME, HOME).
  std::map<std::string, std::string> environment;
  // The host working directory at start; gives the current drive and its directory.
  std::string hostWorkingDirectory;
};

class Dos {
 public:
  // Builds the drive table. A wrong setting (a relative or missing folder, a box that cannot be
  // made) leaves setupError() non-empty; the program start then reports it and ends.
  explicit Dos(const DosConfig& config);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Empty when the drive table is sound; otherwise why not (shown to the user before the
  // program starts, in UTF-8).
  const std::string& setupError() const { return setupError_; }

  // 3Dh: open an existing file with access mode 0 or 2.
  std::uint8_t Open(std::string_view path, std::uint8_t mode, Handle& handle);
  // 3Ch: create or truncate, open for reading and writing. A created file whose extension is
  // EXE, COM or BAT is made executable.
  std::uint8_t Create(std::string_view path, Handle& handle);
  // 5Bh: create a new file, open for reading and writing; fails with kFileExists (80) when the
  // name is taken, by a file, a folder or a symbolic link. Nothing existing is ever replaced.
  std::uint8_t CreateNew(std::string_view path, Handle& handle);
  // 3Eh
  std::uint8_t Close(Handle handle);
  // 68h: commits the file's data and size to the medium, so that what is written after it
  // cannot reach the disk before them.
  std::uint8_t Commit(Handle handle);
  // 56h: renames a file within its drive; fails with kAccessDenied when the new name is taken.
  // A file renamed to an EXE, COM or BAT name is made executable, as a created one.
  std::uint8_t Rename(std::string_view from, std::string_view to);
  // 5700h
  std::uint8_t Stamp(Handle handle, FileStamp& stamp);
  // 3Fh / 40h: `done` receives the bytes moved; fewer than asked with error 0 is a short
  // transfer (end of file, full disk). A write of 0 bytes truncates the file at its position.
  std::uint8_t Read(Handle handle, void* buffer, std::uint16_t count, std::uint16_t& done);
  std::uint8_t Write(Handle handle, const void* buffer, std::uint16_t count, std::uint16_t& done);
  // 42h from the start, and the position and size queries built on it.
  std::uint8_t Seek(Handle handle, std::int32_t position);
  std::uint8_t Position(Handle handle, std::int32_t& position);
  std::uint8_t Size(Handle handle, std::int32_t& size);
  // The size as the host knows it, also beyond what a signed 32-bit size holds (2 GiB or more):
  // the splitter refuses such a file before anything is written. Size() itself reports such a file
  // with size 2147483647.
  std::uint8_t LargeSize(Handle handle, std::int64_t& size);
  // 41h
  std::uint8_t Delete(std::string_view path);
  // 39h / 3Bh
  std::uint8_t MakeDirectory(std::string_view path);
  std::uint8_t ChangeDirectory(std::string_view path);
  // 19h / 0Eh: current drive as a letter ('A'..'Z'); selecting a drive that is not mapped is
  // refused with error 15.
  char CurrentDrive() const;
  std::uint8_t SelectDrive(char letter);
  // 47h with the drive letter in front: "C:\TRAVAIL", "C:\" (always with its drive and root).
  // `letter` 0 means the current drive.
  std::uint8_t CurrentDirectory(char letter, std::string& out) const;
  // 36h: free bytes, or -1 when the drive cannot be queried.
  std::int32_t FreeSpace(char letter) const;

  // The floppy box behind A:, or null when A: is a mounted folder (or not mapped).
  FloppyBox* box() { return box_.get(); }

  // The host path that a DOS path names (for tests and messages); empty when it lies on no
  // mapped drive. Does not touch the disk beyond the case-insensitive lookup.
  std::string HostPath(std::string_view dosPath) const;

  // The first command-line argument, host text, as the DOS path of the same file: an absolute
  // host path through the drive table (/home/me/big.zip is C:\home\me\big.zip), a relative one
  // with its '/' turned into '\'. UTF-8 becomes cp437; false when that is impossible.
  bool ArgumentToDos(std::string_view hostArgument, std::string& dosPath) const;

  FaultHook faultHook;  // tests only

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<FloppyBox> box_;
  std::string setupError_;
};

// The simulated floppy drive: a folder of floppies disk001, disk002, ... one of which is in the
// drive; which one is kept in the box, so it stays there between runs.
class FloppyBox {
 public:
  explicit FloppyBox(std::string hostDirectory);
  // Makes the box folder and disk001 when missing. False (with `error`) when it cannot.
  bool Open(std::string& error);
  // F12: the next floppy (made empty when there is none); F11: the previous one.
  void InsertNext();
  void InsertPrevious();
  // Puts floppy n (from 1) in the drive, making it when missing.
  void Insert(int number);
  int current() const { return current_; }
  // Host folder of the floppy in the drive.
  std::string CurrentFolder() const;
  const std::string& directory() const { return directory_; }
  // For the status line: "A: disk002".
  std::string Label() const;

 private:
  std::string directory_;
  int current_ = 1;
  void Save() const;
};

}  // namespace platform
