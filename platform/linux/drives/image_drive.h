#pragma once
// Drive A: as a FAT12 volume written by our own file services: an image file or a floppy drive
// named by TRONSEK_DRIVE_A, or the image in the drive of a box of images. The medium is read
// again (boot sector and FAT) after each key a program waited for, since a floppy may have been
// swapped meanwhile; it is kept when it is still the same floppy. A file opened on a floppy that
// was taken out is not ready (152) until that floppy is back.
//
// The volume code lives in a module of its own (platform/linux/fat12/), loaded only when A: is
// such a volume, so that the installer, which travels on the first floppy, stays small.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace platform {

// The handles of files on such a volume: numbers of their own, above the host files' ones.
inline constexpr Handle kFirstImageHandle = 100;

class ImageDrive {
 public:
  virtual ~ImageDrive() = default;

  // At start: empty when the medium is a floppy-sized FAT12 volume, or not there yet (a drive
  // without a floppy); otherwise the message that refuses it, naming `variable` (nothing has
  // been written to the medium).
  virtual std::string Refusal(const char* variable) = 0;
  // After a key the program waited for: look at the medium again before it is next used.
  virtual void MediumMayHaveChanged() = 0;
  // The image or device in the drive now.
  virtual std::string HostPath() const = 0;
  // Whether a DOS path lies on A:, with `currentDrive` current; the path services below are
  // given only such paths (a path that does not parse is no one's: it fails on any drive).
  virtual bool Owns(std::string_view path, char currentDrive) const = 0;

  // The DOS services on A:.
  virtual std::uint8_t Open(std::string_view path, bool write, Handle& handle) = 0;
  virtual std::uint8_t Create(std::string_view path, bool exclusive, Handle& handle) = 0;
  virtual std::uint8_t Close(Handle handle) = 0;
  virtual std::uint8_t Commit(Handle handle) = 0;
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
  // "A:\JEUX", the names as the volume holds them.
  virtual std::string CurrentDirectory() const = 0;
  virtual std::int32_t FreeSpace() = 0;
};

// What the FAT12 module offers.
struct Fat12Support {
  // A: as the image file or device at `hostPath`; with `floppy`, as the image diskNNN.img of
  // the box folder `hostPath` whose number `*floppy` holds at each use.
  std::unique_ptr<ImageDrive> (*open)(const std::string& hostPath, const int* floppy);
  // A new blank 1.44 MB image file (never over an existing file); 0 or the errno.
  int (*createBlank)(const std::string& hostPath);
};

// The FAT12 module, loaded on first use from beside the program or from where it was built;
// null when it cannot be found (`error` says why).
const Fat12Support* LoadFat12Support(std::string& error);

}  // namespace platform
