#pragma once
// Drive A: as a FAT12 volume written by our own file services (a Drive, drive.h): an image file
// or a floppy drive named by TRONSEK_DRIVE_A, or the image in the drive of a box of images. The
// medium is read again (boot sector and FAT) after each wait for the user (Invalidate), since a
// floppy may have been swapped meanwhile; it is kept when it is still the same floppy. A file
// opened on a floppy that was taken out is not ready (152) until that floppy is back.
//
// The volume code lives in a module of its own (platform/linux/drives/fat12/), loaded only when
// A: is such a volume, so that the installer, which travels on the first floppy, stays small.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/linux/drives/drive.h"

namespace platform {

// The handles of files on such a volume: numbers of their own, above the host files' ones.
inline constexpr Handle kFirstImageHandle = 100;

class ImageDrive : public Drive {
 public:
  // At start: empty when the medium is a floppy-sized FAT12 volume, or not there yet (a drive
  // without a floppy); otherwise the message that refuses it, naming `variable` (nothing has
  // been written to the medium).
  virtual std::string Refusal(const char* variable) = 0;
  // The image or device in the drive now.
  virtual std::string HostPath() const = 0;
  // Whether a DOS path lies on A:, with `currentDrive` current; the path services are given
  // only such paths (a path that does not parse is no one's: it fails on any drive).
  virtual bool Owns(std::string_view path, char currentDrive) const = 0;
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
