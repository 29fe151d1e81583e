#pragma once
// Drive A: as a FAT12 volume written by our own file services: an image file or a floppy drive
// named by TRONSEK_DRIVE_A, or the image in the drive of a box of images. The medium is read
// again (boot sector and FAT) after each key a program waited for, since a floppy may have been
// swapped meanwhile; it is kept when it is still the same floppy. A file opened on a floppy that
// was taken out is not ready (152) until that floppy is back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/linux/fat12_volume.h"

namespace platform {

class FloppyBox;
struct DosPath;

class ImageDrive {
 public:
  // A fixed image file or device.
  explicit ImageDrive(std::string hostPath);
  // Whatever image the box has in its drive.
  explicit ImageDrive(const FloppyBox* box);
  ~ImageDrive();

  // At start: empty when the medium is a floppy-sized FAT12 volume, or not there yet (a drive
  // without a floppy); otherwise why it is refused (nothing has been written to it).
  std::string Refusal();
  // After a key the program waited for: look at the medium again before it is next used.
  void MediumMayHaveChanged() { recheck_ = true; }
  // The image or device in the drive now.
  std::string HostPath() const;

  std::uint8_t Open(const DosPath& path, bool write, int& file);
  std::uint8_t Create(const DosPath& path, bool exclusive, int& file);
  std::uint8_t Close(int file);
  std::uint8_t Commit(int file);
  std::uint8_t Read(int file, void* buffer, std::uint16_t count, std::uint16_t& done);
  std::uint8_t Write(int file, const void* buffer, std::uint16_t count, std::uint16_t& done);
  std::uint8_t Seek(int file, std::int32_t position);
  std::uint8_t Position(int file, std::int32_t& position);
  std::uint8_t Size(int file, std::int64_t& size);
  std::uint8_t Stamp(int file, FileStamp& stamp);
  std::uint8_t Delete(const DosPath& path);
  std::uint8_t Rename(const DosPath& from, const DosPath& to);
  std::uint8_t MakeDirectory(const DosPath& path);
  std::uint8_t ChangeDirectory(const DosPath& path);
  // "A:\JEUX", the names as the volume holds them.
  std::string CurrentDirectory() const;
  std::int32_t FreeSpace();

 private:
  struct File {
    std::shared_ptr<fat12::Volume> volume;  // null: a free number
    std::string path;                       // the image or device it lies on
    int id = -1;
    std::uint32_t position = 0;
    bool write = false;
  };

  // The volume of the medium in the drive, mounted or checked again as needed.
  std::uint8_t Mounted(std::shared_ptr<fat12::Volume>& volume);
  fat12::Volume::Path Full(const DosPath& path) const;
  File* Find(int file);
  // The file's volume, when its floppy is (still, or again) the one in the drive.
  std::uint8_t Ready(File& file);

  std::string fixedPath_;
  const FloppyBox* box_ = nullptr;
  std::shared_ptr<fat12::Volume> volume_;
  std::string mountedPath_;
  bool recheck_ = false;
  fat12::Volume::Path current_;  // A:'s current directory
  std::vector<File> files_;
};

}  // namespace platform
