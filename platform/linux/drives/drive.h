#pragma once
// One medium behind a drive letter, as the DOS file services reach it: the service layer
// (dos.cpp) parses a DOS path, picks the drive that holds it and calls it, and every answer is
// a DOS error number (0 for success). What a drive remembers of its medium to answer faster
// is its own, and is dropped in one call, Invalidate, when the medium may have changed under
// it. The FAT12 volume (ImageDrive, image_drive.h) is a drive; the host folders and the floppy
// box are still served by the service layer itself, and what it knows of them is FolderDrive's
// (folder_drive.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace platform {

class Drive {
 public:
  // Why what a drive knows of its medium may no longer hold.
  enum class Reason : std::uint8_t {
    // The program waited for the user, who may have swapped the floppy or changed files by hand.
    kUserWaited,
  };

  virtual ~Drive() = default;

  // Drops what the drive remembers of its medium: it is looked at again before its next use.
  virtual void Invalidate(Reason reason) = 0;

  // The DOS services, given only paths that lie on this drive.
  virtual std::uint8_t Open(std::string_view path, bool write, Handle& handle) = 0;
  virtual std::uint8_t Create(std::string_view path, bool exclusive, Handle& handle) = 0;
  virtual std::uint8_t Close(Handle handle) = 0;
  virtual std::uint8_t Commit(Handle handle) = 0;
  // A write of 0 bytes cuts the file at its position, as function 40h does.
  virtual std::uint8_t Read(Handle handle, void* buffer, std::uint16_t count, std::uint16_t& done) = 0;
  virtual std::uint8_t Write(Handle handle, const void* buffer, std::uint16_t count, std::uint16_t& done) = 0;
  virtual std::uint8_t Seek(Handle handle, std::int32_t position) = 0;
  virtual std::uint8_t Position(Handle handle, std::int32_t& position) = 0;
  virtual std::uint8_t Size(Handle handle, std::int64_t& size) = 0;
  virtual std::uint8_t Stamp(Handle handle, FileStamp& stamp) = 0;
  virtual std::uint8_t Delete(std::string_view path) = 0;
  // `to` may lie on another drive (kNotSameDevice).
  virtual std::uint8_t Rename(std::string_view from, std::string_view to, char currentDrive) = 0;
  virtual std::uint8_t MakeDirectory(std::string_view path) = 0;
  virtual std::uint8_t ChangeDirectory(std::string_view path) = 0;
  // "A:\JEUX", the names as the medium holds them.
  virtual std::string CurrentDirectory() const = 0;
  virtual std::int32_t FreeSpace() = 0;
};

}  // namespace platform
