#pragma once
// Which host folder each drive letter stands for, read from the environment.
#include <array>
#include <string>
#include <string_view>

#include "platform/linux/environment.h"

namespace platform {

struct DriveTable {
  // Canonical host folder of each letter ('A' at 0); empty when the letter is not mapped. A: is
  // empty here when it is the floppy box.
  std::array<std::string, 26> roots;
  // The folders as the settings spell them (lexically tidied), so that a host path written
  // through a symbolic link still finds its drive.
  std::array<std::string, 26> spelled;
  // A: as a FAT12 volume: the image file or block device TRONSEK_DRIVE_A names (tidied).
  std::string imagePath;
  // The floppy box folder when A: is the box (it may not exist yet).
  std::string boxDirectory;
  // A new box is made of images (TRONSEK_FLOPPIES_FORMAT=img) rather than folders.
  bool boxImages = false;
  // The variable the box folder comes from, for messages: TRONSEK_FLOPPIES, XDG_DATA_HOME or HOME.
  std::string boxVariable;
  // TRONSEK_IN_DRIVE: the floppy of the box put in the drive at start (1 to 999), 0 for the one
  // the box keeps there.
  int inDrive = 0;
  // TRONSEK_CWD: the DOS directory a program starts in ("A:\\"), empty for the host's.
  std::string startDirectory;
  // The first wrong setting, one line naming the variable; empty when all is well.
  std::string error;
};

// C: is "/" unless TRONSEK_DRIVE_C says otherwise; TRONSEK_DRIVE_<L> maps any letter; A: is
// TRONSEK_DRIVE_A (a mounted medium, or an image file or block device: a FAT12 volume; a
// missing name ending in .img is an image whose floppy is not in the drive yet) or the box TRONSEK_FLOPPIES, by default
// ${XDG_DATA_HOME:-$HOME/.local/share}/tronsek/floppies. An empty variable counts as unset.
DriveTable ReadDriveTable(const Environment& environment);

// "/a/./b//c/../d/" is "/a/b/d": "." and ".." and doubled slashes taken out without looking at
// the disk. For absolute paths only.
std::string TidyHostPath(std::string_view path);

// The floppies of the box: "disk001" is 1; any other name is 0.
inline constexpr int kMaxFloppies = 999;
int FloppyNumber(std::string_view folderName);
std::string FloppyFolderName(int number);

}  // namespace platform
