#pragma once
// platform/linux/drives/: the DOS drives a program sees on Linux, and everything that reaches
// their media: host folders, the floppy box, and FAT12 volumes (fat12/, a module of its own).
//
// The DOS file services over the host file system: a drive table that maps letters to host
// folders, a current directory per drive, FAT-like case-insensitive names in code page 437,
// the floppy box behind A:, and host errors turned into DOS error numbers (dos_errors.h). A
// created file whose extension is EXE, COM or BAT is made executable.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/linux/drives/drive.h"
#include "platform/linux/environment.h"

namespace platform {

class FloppyBox;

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

class FolderNames;

// What a program adds to the file services on Linux.
struct DosParts {
  // A file installed with the program, for a read-only open of `hostPath` (`found`: whether the
  // start directory holds it; `fd`: the file when already opened, else -1): true when
  // `hostPath` named it in the start directory and now names the file to open instead (`fd`
  // then closed and -1). The splitter's is InstalledCompanion.
  bool (*companion)(std::string& hostPath, bool found, int& fd) = nullptr;
  // An existing file opened in one host call that refuses a symbolic link anywhere on its path,
  // when the host spelling of each of `dosNames` below the folder `hostPath` is known without
  // reading the folders (FolderNames::KnownSpelling): every folder the call went through is
  // then a real one, and the file is the one the walk of every name would find. False (and `fd`
  // not open) when that does not open a regular file, and then `unavailable` is set when the
  // host cannot open so at all. For a program that opens the same few files again and again
  // (OpenAsKnown).
  bool (*openAsKnown)(FolderNames& names, const std::vector<std::string>& dosNames, int flags, std::string& hostPath,
                      int& fd, struct stat& opened, bool& unavailable) = nullptr;
};

bool InstalledCompanion(std::string& hostPath, bool found, int& fd);
bool OpenAsKnown(FolderNames& names, const std::vector<std::string>& dosNames, int flags, std::string& hostPath, int& fd,
                 struct stat& opened, bool& unavailable);

// The pieces of this program, defined beside its main (the splitter has both, the installer
// none): a constant, so that a program carries none of the code that serves a piece it lacks.
extern const DosParts kProgramParts;

struct DosConfig {
  // The environment (TRONSEK_DRIVE_C, TRONSEK_DRIVE_<L>, TRONSEK_DRIVE_A,
  // TRONSEK_FLOPPIES, XDG_DATA_HOME, HOME).
  Environment environment;
  // The host working directory at start; gives the current drive and its directory.
  std::string hostWorkingDirectory;
  // A program's process, by its name: A: and B: are its own for the run, and refused while
  // another program has them; the name begins the line that says so.
  const char* lockDrivesFor = nullptr;
};


class LinuxDos final : public Dos {
 public:
  // Builds the drive table. A wrong setting (a relative or missing folder, a box that cannot be
  // made) leaves setupError() non-empty; the program start then reports it and ends.
  explicit LinuxDos(const DosConfig& config);
  ~LinuxDos();

  // Empty when the drive table is sound; otherwise why not (shown to the user before the
  // program starts, in UTF-8).
  const std::string& setupError() const { return setupError_; }

  // The floppy box behind A:, or null when A: is a mounted folder (or not mapped).
  FloppyBox* box() { return box_.get(); }

  // The one call after every wait of the program for the user (the machine makes it when the
  // program takes a key, waited for or typed ahead): nothing known of the media is trusted after it, since the user may
  // have swapped a floppy or changed files by hand meanwhile. False when a medium that came
  // meanwhile in A: or B: is another program's: the run must end (exit 1), and says so on the
  // standard error.
  bool Invalidate(Drive::Reason reason);

  // The host path that a DOS path names (for tests and messages); empty when it lies on no
  // mapped drive. Does not touch the disk beyond the case-insensitive lookup.
  std::string HostPath(std::string_view dosPath) const;

  // The first command-line argument, host text, as the DOS path of the same file: an absolute
  // host path through the drive table (/home/me/big.zip is C:\home\me\big.zip), a relative one
  // with its '/' turned into '\'. UTF-8 becomes cp437; false when that is impossible.
  bool ArgumentToDos(std::string_view hostArgument, std::string& dosPath) const;

  // What the programs wrote and this host still gathers (write_gathering.h) reaches the files:
  // when a program waits for a key, so nothing sits in memory while a person decides, and when
  // it ends, as DOS closes a program's files with what was written.
  void PushWrites();

  // The copy buffer is going: bytes carried in it are kept elsewhere until they are written.
  void SetAsideCopyRing();

  FaultHook faultHook;  // tests only
  // Deletes and renames of a file the program still holds open, refused (kAccessDenied) as DOS
  // with file sharing does: without it DOS may write the closed handle's entry back over a freed
  // slot. Counted for the tests, which expect none.
  std::uint32_t removedWhileOpen = 0;

  // `draw(context)` runs before every service that may wait for the host (a slow medium): the
  // machine draws there what changed on the screen, as DOS shows text memory at once.
  void DrawBeforeBlocking(void (*draw)(void*), void* context);

 private:
  void OpenImageDrive(const std::string& hostPath, const int* floppy, const char* variable);
  // Holds A:'s and B:'s media that are there and not held yet; false (with setupError()) when
  // another program holds one.
  bool LockDrives();

  std::unique_ptr<FloppyBox> box_;
  std::string setupError_;
  bool ended_ = false;  // by a drive found taken
};

// The simulated floppy drive: a folder of floppies disk001, disk002, ... one of which is in the
// drive; which one is kept in the box, so it stays there between runs.
class FloppyBox {
 public:
  // `imagesWhenNew`: a box made now holds 1.44 MB FAT12 images diskNNN.img instead of folders.
  // A box keeps the kind it was made with: one that holds images is a box of images.
  explicit FloppyBox(std::string hostDirectory, bool imagesWhenNew = false);
  // Makes the box folder and the floppy in the drive when missing: floppy `inDrive` when it is
  // not 0, else the one the box keeps there (disk001 in a new box). False (with `error`) when
  // it cannot.
  bool Open(std::string& error, int inDrive = 0);
  bool images() const { return images_; }
  // The number of the floppy in the drive, where it is kept.
  const int* floppy() const { return &current_; }
  // The image in the drive (a box of images).
  std::string CurrentImage() const;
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
  bool images_ = false;
  std::uint32_t sequence_ = 0;  // of the last state written (or read at the start)
  void Save();
  // Makes the floppy in the drive when it is missing: a folder, or a blank formatted image.
  int MakeCurrent() const;
};

}  // namespace platform
