#pragma once
// The DOS file services (int 21h) as the programs call them. Paths and names are cp437 bytes, as
// the programs hold them; every call returns a DOS error number (0 for success). Each host makes
// its own kind of Dos (the Linux one maps drive letters to host folders, platform/linux/drives/linux_dos.h).
#include <cstdint>
#include <string_view>

#include "platform/copy_buffer.h"
#include "platform/short_string.h"

namespace platform {

using Handle = int;  // a DOS file handle; -1 is none
inline constexpr Handle kNoHandle = -1;

// Given by CurrentDirectory when the directory is longer than a short string holds (a host whose
// paths are longer than DOS's); no DOS call returns this number.
inline constexpr std::uint8_t kDirectoryTooLong = 0xFE;

// Access modes of function 3Dh.
inline constexpr std::uint8_t kReadOnly = 0;
inline constexpr std::uint8_t kReadWrite = 2;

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

class Dos {
 public:
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // 3Dh: open an existing file with access mode 0 or 2.
  std::uint8_t Open(std::string_view path, std::uint8_t mode, Handle& handle);
  // 3Ch: create or truncate, open for reading and writing.
  std::uint8_t Create(std::string_view path, Handle& handle);
  // 5Bh: create a new file, open for reading and writing; fails with kFileExists (80) when the
  // name is taken, by a file, a folder or a symbolic link. Nothing existing is ever replaced.
  std::uint8_t CreateNew(std::string_view path, Handle& handle);
  // 3Eh
  std::uint8_t Close(Handle handle);
  // 68h: commits the file's data and size to the medium, so that what is written after it
  // cannot reach the disk before them.
  std::uint8_t Commit(Handle handle);
  // 56h: renames a file within its drive; fails with kAccessDenied when the new name is taken
  // (on Linux also on a file system without an atomic no-replace rename).
  // A file renamed to an EXE, COM or BAT name is made executable, as a created one.
  std::uint8_t Rename(std::string_view from, std::string_view to);
  // The host's own name of the file at `path` (UTF-8, without its folder) when the programs see
  // it under an 8.3 alias; empty when its name is its own, as on every host without long names.
  ShortString LongName(std::string_view path);
  // The same name as the screen shows it (cp437); empty as above.
  ShortString ShownLongName(std::string_view path);
  // Gives the file at `path` (an 8.3 name) back its host name `name` (UTF-8, in the same folder),
  // never over another file, and only a name the file may take: the host's rules (a host with
  // long names: that name's 8.3 alias there is the file's name now, no dot file, none of the
  // programs' own names, and an entry of the file's own, not another file's long name reached by
  // its alias). 0 when the file has its name now (also when it already had it) or the host has
  // no long names; kFileExists (80) when the name is taken, kAccessDenied when it is refused.
  // `shown` receives the file's long name as it then is on disk (cp437), when it has one.
  std::uint8_t GiveLongName(std::string_view path, std::string_view name, ShortString& shown);
  // 5700h
  std::uint8_t Stamp(Handle handle, FileStamp& stamp);
  // 3Fh / 40h: `done` receives the bytes moved; fewer than asked with error 0 is a short
  // transfer (end of file, full disk). A write of 0 bytes truncates the file at its position.
  // These take near memory: small records.
  std::uint8_t Read(Handle handle, void* buffer, std::uint16_t count, std::uint16_t& done);
  std::uint8_t Write(Handle handle, const void* buffer, std::uint16_t count, std::uint16_t& done);
  // The same between a file and the first `count` bytes of the copy buffer.
  std::uint8_t Read(Handle handle, const CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done);
  std::uint8_t Write(Handle handle, const CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done);
  // 42h from the start, and the position and size queries built on it.
  std::uint8_t Seek(Handle handle, std::int32_t position);
  std::uint8_t Position(Handle handle, std::int32_t& position);
  std::uint8_t Size(Handle handle, std::int32_t& size);
  // The size also beyond what a signed 32-bit size holds (2 GiB or more, where the host can
  // have such files): the splitter refuses such a file before anything is written. Size()
  // itself reports such a file with size 2147483647.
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
  // `letter` 0 means the current drive. kDirectoryTooLong when it does not fit in a short string with a closing backslash.
  std::uint8_t CurrentDirectory(char letter, ShortString& out) const;
  // 36h: free bytes, or -1 when the drive cannot be queried.
  std::int32_t FreeSpace(char letter) const;
  // 60h, its last name: the 8.3 name under which DOS holds the existing file `path` names
  // (MYBACK~1.GZ for my_backup_archive.tar.gz on a disk with long names).
  std::uint8_t ShortName(std::string_view path, ShortString& name);

  // Whether the file or folder `path` names (it may not exist yet) lies on a floppy: on A: or
  // B:, or on a host that reaches the floppies by other names too, under any of them (on Linux
  // the floppy box, a folder mapped as A: or B:, the image or device that is A:).
  bool OnFloppy(std::string_view path);
  // Takes the current directory for this program until it ends (once in a run): kAccessDenied
  // when another program holds it. Always 0 where one program runs at a time.
  std::uint8_t ClaimCurrentDirectory();
  // Whether the name the file open as `handle` was opened or created under still names that
  // file (not another one put there since, nor nothing). Always true where one program runs at
  // a time.
  bool StillNamed(Handle handle);

 protected:
  Dos() = default;
  ~Dos() = default;

  struct Impl;  // the host's
  Impl* impl_ = nullptr;
};

}  // namespace platform
