// The DOS file services over the host: DOS paths resolved through the drive table, one name
// at a time, case-insensitively; host errors turned into DOS numbers by dos_errors.h.
#include "platform/linux/drives/linux_dos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <time.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <climits>

#include "platform/linux/standard_error.h"
#include "platform/linux/utf8.h"
#include "platform/linux/drives/dos_errors.h"
#include "platform/linux/drives/dos_path.h"
#include "platform/linux/drives/folder_drive.h"
#include "platform/linux/drives/drive_table.h"
#include "platform/linux/drives/host_file.h"
#include "platform/linux/drives/image_drive.h"
#include "platform/linux/drives/name_lookup.h"
#include "platform/linux/drives/short_names.h"
#include "platform/linux/drives/write_gathering.h"
#include "platform/linux/drives/copy_ring.h"

namespace platform {
namespace {

constexpr int kRootEntries = 224;
constexpr Handle kFirstHandle = 5;  // 0-4 are the standard devices in DOS

constexpr int Index(char letter) { return letter - 'A'; }

char UpperLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  return letter;
}

std::vector<std::string> SplitHostPath(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Host path text ('/' between names) as DOS path text ('\' between names), walked from the host
// folder it starts in: a name that exists there becomes the name the programs see for it (its
// alias when it is long), a name that does not is converted as it is written. False when such a
// name has no cp437 form.
bool DosTextOfHostText(std::string folder, std::string_view text, FolderNames& names, std::string& out) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find('/', start), text.size());
    std::string name(text.substr(start, end - start));
    if (start > 0) out.push_back('\\');
    start = end + 1;
    if (name.empty() || name == "." || name == "..") {
      out += name;
      if (name.size() == 2 && !folder.empty()) folder = ParentOf(folder);
    } else if (!folder.empty() && host::Exists(host::Join(folder, name))) {
      out += names.DosNameOf(folder, name);
      folder = host::Join(folder, name);
    } else {
      std::string converted;
      if (!cp437::FromUtf8(name, converted)) return false;
      out += converted;
      folder.clear();  // nothing below a missing name exists
    }
  }
  return true;
}

// ENOENT means a missing file unless the folder that should hold it is missing too.
std::uint8_t ErrorOf(int hostError, const std::string& hostPath, Medium medium) {
  if (hostError == ENOENT && !host::IsDirectory(ParentOf(hostPath))) return kPathNotFound;
  return DosErrorFromErrno(hostError, medium);
}

bool IsProgramName(std::string_view name) {
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || name.size() - dot != 4) return false;
  std::string extension;
  for (char c : name.substr(dot + 1)) extension.push_back(UpperLetter(c));
  return extension == "EXE" || extension == "COM" || extension == "BAT";
}

// DOS knows programs by their extension alone: execute rights follow the read rights (also for
// an existing file that was emptied). A file system without them (FAT) just says no.
void MakeExecutable(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) ::fchmod(fd, (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
}

// Syncs a file or a folder; a file system that cannot sync it has nothing to write.
int Sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    return errno == EINVAL || errno == EROFS ? 0 : errno;
  }
  return 0;
}

using OpenFile = FolderDrive::File;

struct DriveState {
  std::vector<std::string> current;  // host names from the drive's root
  int floppy = 0;                    // A: on the box: the floppy `current` belongs to
};

host::FileKey KeyOf(const OpenFile& file) { return {file.device, file.inode}; }

// A DOS path resolved to the host.
struct Resolved {
  std::uint8_t error = 0;
  int drive = 0;
  std::vector<std::string> names;  // host names from the drive's root
  bool found = false;              // the last name exists (the root always does)
  std::string hostPath;            // empty when the path lies on no drive
  int floppy = 0;
  bool directory = false;          // found, and a folder (links followed)
  // Not found: the entries of the folder that would hold it, as the lookup read them.
  std::size_t listed = 0;
};

// The host's advisory lock on what `path` names, taken at once or not at all (a program that
// waits for a key never makes another one wait), and let go when the process ends, however it
// ends. The descriptor that holds it; -1 when there is nothing to lock (a medium not there
// yet, a file system without locks), -2 when another process holds it.
int TryLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const bool taken = errno == EWOULDBLOCK;
  host::Close(fd);
  return taken ? -2 : -1;
}

// The lock of a folder drive: a file of its own in the lock folder (TRONSEK_LOCKS, made if need
// be; else the system's), named after the folder. A lock held on the folder itself would keep a
// floppy mounted there busy: umount refuses to take it out at the prompt for the next one.
std::string FolderLock(const std::string& folder, const char* locks) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : folder) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char name[PATH_MAX];
  if (locks != nullptr) host::MakeDirectories(locks);
  std::snprintf(name, sizeof name, "%s/tronsek-%016llx.lock",
                locks != nullptr ? locks : ::access("/run/lock", F_OK) == 0 ? "/run/lock" : "/tmp",
                static_cast<unsigned long long>(hash));
  // Made once, readable by all: anyone's lock is taken on a descriptor opened for reading.
  host::Close(::open(name, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0444));
  return name;
}

}  // namespace


struct Dos::Impl {
  DriveTable table;

  FloppyBox* box = nullptr;
  std::string boxCanonical;
  std::array<DriveState, 26> drives;
  char currentDrive = 'C';
  std::vector<OpenFile> files;  // handle kFirstHandle + i; a free place has no fd
  FaultHook* hook = nullptr;
  std::uint32_t* removedWhileOpen = nullptr;

  // True when the program holds the file at `hostPath` open: deleting or renaming it then is
  // refused, and counted.
  bool HeldOpen(const std::string& hostPath) const {
    struct stat st {};
    if (::lstat(hostPath.c_str(), &st) != 0) return false;
    for (const OpenFile& file : files) {
      if (file.fd >= 0 && file.device == st.st_dev && file.inode == st.st_ino) {
        ++*removedWhileOpen;
        return true;
      }
    }
    return false;
  }
  void (*draw)(void*) = nullptr;  // the screen, before a host call that may wait
  void* drawContext = nullptr;
  std::string workingDirectory;  // the host's, at start: where a relative argument begins
  // The host folders' drive, with what it knows of them; its names serve every resolution.
  FolderDrive folders;

  std::unique_ptr<ImageDrive> image;  // A: as a FAT12 volume, or null
  // A:'s and B:'s media, each held for this program from the moment it is there (Hold): -1 while
  // there was nothing to hold, -2 once another program was found holding it.
  int driveLocks[2] = {-1, -1};
  const std::string* lockMedia[2] = {};  // what is held for A: and B:; null: nothing is (a test)
  std::string folderLocks[2];            // of a folder drive (FolderLock)
  const char* lockingProgram = nullptr;  // whose they are held for
  bool Hold(int drive) {
    if (lockMedia[drive] != nullptr && driveLocks[drive] == -1) driveLocks[drive] = TryLock(*lockMedia[drive]);
    return driveLocks[drive] != -2;
  }
  int claimed = -1;    // the folder ClaimCurrentDirectory took

  bool IsBox(int drive) const { return drive == 0 && box != nullptr; }
  bool Mapped(int drive) const {
    return drive >= 0 && drive < 26 && (IsBox(drive) || !table.roots[drive].empty() || (drive == 0 && image != nullptr));
  }
  // An image held by another program is no one's here: its services fail as on a drive not ready.
  ImageDrive* ImageFor(std::string_view path) { return image != nullptr && image->Owns(path, currentDrive) && Hold(0) ? image.get() : nullptr; }
  ImageDrive* ImageFile(Handle handle) const { return handle >= kFirstImageHandle ? image.get() : nullptr; }
  // Host paths are built on the folders as the settings spell them, so that messages and the
  // fault hook show the user's own paths; the canonical ones only serve to check containment.
  std::string Root(int drive) const { return IsBox(drive) ? box->CurrentFolder() : table.spelled[drive]; }

  // The current directory of a drive; a floppy swap sends A: back to its root, as DOS does
  // when it sees that the medium changed.
  std::vector<std::string>& CurrentNames(int drive) {
    DriveState& state = drives[drive];
    if (IsBox(drive) && state.floppy != box->current()) {
      state.current.clear();
      state.floppy = box->current();
    }
    return state.current;
  }

  // Every service asks here first (after resolving a path, which is drawn before too).
  FaultResult Fault(DosOp op, const std::string& hostPath) {
    Live();
    if (hook == nullptr || !*hook) return {};
    return (*hook)(op, hostPath);
  }

  void Live() {
    folders.Served();
    if (draw != nullptr) draw(drawContext);
  }

  // An open that follows the resolution at once (Dos::Open), tried first in one host call in
  // the program that has it (DosParts::openAsKnown): `fd` is then the file, found as written.
  struct QuickOpen {
    int flags = 0;
    int fd = -1;
    struct stat opened {};
  };
  bool noOpenat2 = false;  // the host cannot open so (an old kernel, a sandbox)

  Resolved Resolve(std::string_view dosPath, QuickOpen* quick = nullptr) {
    Live();
    folders.ForgetRoom();
    Resolved r;
    DosPath path;
    r.error = ParseDosPath(dosPath, path);
    if (r.error != 0) return r;
    r.drive = path.drive != 0 ? Index(path.drive) : Index(currentDrive);
    if (!Mapped(r.drive)) {
      r.error = kInvalidDrive;
      return r;
    }
    if (r.drive < 2 && !Hold(r.drive)) {  // another program's
      r.error = kDriveNotReady;
      return r;
    }
    std::string root = Root(r.drive);
    r.floppy = IsBox(r.drive) ? box->current() : 0;
    r.hostPath = root;
    // The drive's folder as the settings spell it must hold no link either.
    if (quick != nullptr && kProgramParts.openAsKnown != nullptr && path.absolute && !noOpenat2 &&
        (IsBox(r.drive) ? boxCanonical == box->directory() : table.roots[r.drive] == table.spelled[r.drive]) &&
        kProgramParts.openAsKnown(folders.names, path.names, quick->flags, r.hostPath, quick->fd, quick->opened, noOpenat2)) {
      r.found = true;
      return r;
    }
    r.hostPath = root;
    FolderNames::Folder status;  // of `folder` below, links followed
    // The drive's folder itself is looked at only when nothing in it is found: an entry found
    // there proves it is there (the medium in, the floppy in the drive).
    bool rootSeen = false;
    bool rootInStatus = false;  // `status` is the drive's folder's own, taken by a lookup in it
    if (!path.absolute) r.names = CurrentNames(r.drive);
    for (std::size_t i = 0; i < path.up && !r.names.empty(); ++i) r.names.pop_back();
    // Every name below the root is looked at as it is, links not followed. While each is a
    // folder or, last, an entry that is no link, the path lies inside the drive's folder as it
    // is written; a link (or a name that is gone) sends it through the whole check below.
    bool plain = true;
    std::string folder = root;
    for (const std::string& name : r.names) {
      const bool first = folder.size() == root.size();
      folder = host::Join(folder, name);
      const bool there = ::lstat(folder.c_str(), &status.status) == 0;
      rootSeen = rootSeen || (first && there);
      if (!there || !S_ISDIR(status.status.st_mode)) {
        plain = false;
        if (::stat(folder.c_str(), &status.status) != 0) status.status = {};
      }
      status.taken = true;
    }

    r.found = true;
    for (std::size_t i = 0; i < path.names.size(); ++i) {
      bool last = i + 1 == path.names.size();
      std::optional<std::string> hit;
      struct stat entry {};
      // A folder that cannot be read hides what it holds: its failure is the path's, never a
      // missing name (a file created then could double one it did not see).
      std::size_t listed = 0;
      if (r.found) hit = folders.names.LookUp(folder, status, path.names[i], entry, r.error == 0 ? &r.error : nullptr, last ? &listed : nullptr);
      if (last && r.found && !hit) r.listed = listed;
      if (folder.size() == root.size()) {
        rootSeen = hit.has_value();
        rootInStatus = !rootSeen;
      }
      if (!hit) {
        if (!last && r.error == 0) r.error = kPathNotFound;
        r.found = false;
      }
      r.names.push_back(hit ? *hit : NewHostName(path.names[i]));
      folder = host::Join(folder, r.names.back());
      if (!hit) continue;
      if (!S_ISDIR(entry.st_mode) && !S_ISREG(entry.st_mode)) {
        plain = false;
        if (::stat(folder.c_str(), &entry) != 0) entry = {};
      }
      status.status = entry;
      status.taken = true;
      if (!last && r.error == 0 && !S_ISDIR(entry.st_mode)) {
        r.error = kPathNotFound;
        r.found = false;
      }
    }
    if (!rootSeen) {
      if (!rootInStatus && ::stat(root.c_str(), &status.status) != 0) status.status = {};
      if (status.status.st_ino == 0 || !S_ISDIR(status.status.st_mode)) {  // medium gone, no floppy in the drive
        r.error = kDriveNotReady;
        r.names.clear();
        r.found = false;
        r.hostPath = root;
        return r;
      }
    }
    r.directory = r.found && S_ISDIR(status.status.st_mode);
    r.hostPath = folder;
    if (r.error != 0 || plain) return r;

    // Nothing may lie outside the drive's folder, whatever symbolic links say.
    std::string real = host::RealPath(r.found ? folder : ParentOf(folder));
    if (real.empty()) {
      r.error = r.found ? kAccessDenied : kPathNotFound;  // a dangling link, or a folder just gone
    } else if (!host::IsInside(real, host::RealPath(root))) {
      r.error = kAccessDenied;
      r.hostPath.clear();
    }
    return r;
  }

  std::uint8_t CreateFile(std::string_view path, bool exclusive, Handle& handle);


  // `opened`: the file's status when it was opened; the open file stays the same file, so a
  // transfer need only look at its path.
  Handle AddFile(OpenFile file, const struct stat& opened) {
    file.device = opened.st_dev;
    file.inode = opened.st_ino;
    file.seen = folders.waits();
    file.seenAt = FolderDrive::MonotonicMilliseconds();
    // A long file on a fixed disk, or a file on one of the box's floppies, which are folders on
    // the host's disk whose files are kept (a fixed disk's short files are often deleted soon,
    // slices for one, and space reserved for them measured slower).
    if (file.access != kReadOnly && !file.removable) file.gathered.ReserveAhead();
    if (file.access != kReadOnly && file.floppy != 0) file.gathered.ReservePieces();
    file.servable = ring != nullptr && ring->Opened(KeyOf(file), opened, file.access != kReadOnly);
    std::size_t place = 0;
    while (place < files.size() && files[place].fd >= 0) ++place;
    if (place == files.size()) files.emplace_back();
    files[place] = std::move(file);
    return static_cast<Handle>(kFirstHandle + place);
  }

  // The copy buffer, once the programs use it; and the file whose carried bytes lie in it: the
  // next block read goes after them.
  host::CopyRing* ring = nullptr;
  Handle ringTenant = kNoHandle;

  // Where the next block read into the ring goes (copy_ring.h).
  std::uint8_t* PlaceBlock(host::CopyRing& into, Handle source) {
    if (OpenFile* tenant = Find(ringTenant); tenant != nullptr && tenant->gathered.InPlace()) {
      return into.PlaceAfter(tenant->gathered);
    }
    const OpenFile* from = Find(source);
    return into.PlaceFor(from != nullptr ? ::lseek(from->fd, 0, SEEK_CUR) : 0);
  }

  void SetAsideRing() {
    if (OpenFile* tenant = Find(ringTenant)) tenant->gathered.SetAside();
    ringTenant = kNoHandle;
  }

  void Forget(const OpenFile& file) {
    if (ring != nullptr) ring->Forget(KeyOf(file));
  }

  // With `into`, the bytes go into the copy ring, or are served from it when it remembers them.
  std::uint8_t Read(Handle handle, void* buffer, std::uint16_t count, std::uint16_t& done, host::CopyRing* into);
  // With `from`, the bytes are the copy ring's block, where the file may leave its carried bytes.
  std::uint8_t Write(Handle handle, const void* buffer, std::uint16_t count, std::uint16_t& done, host::CopyRing* from);

  OpenFile* Find(Handle handle) {
    auto place = static_cast<std::size_t>(handle - kFirstHandle);
    return handle >= kFirstHandle && place < files.size() && files[place].fd >= 0 ? &files[place] : nullptr;
  }

  // A new entry in the root of a floppy needs one of its 224 places (the lookup that did not
  // find the name has just counted them).
  static bool RootFull(const Resolved& r) {
    return r.drive < 2 && r.names.size() == 1 && !r.found && r.listed >= kRootEntries;
  }

  // The drive letter and host folder (`root`) that hold a canonical or tidied absolute host
  // path, and the rest of the path below that folder.
  bool DriveOfHostPath(const std::string& path, char& letter, std::string& root, std::string& rest) const {
    std::size_t best = 0;
    auto consider = [&](int drive, const std::string& folder) {
      if (folder.empty() || !host::IsInside(path, folder) || folder.size() <= best) return;
      best = folder.size();
      letter = static_cast<char>('A' + drive);
      root = folder;
      rest = path.size() > folder.size() ? path.substr(folder == "/" ? 1 : folder.size() + 1) : "";
    };
    for (int drive = 0; drive < 26; ++drive) {
      consider(drive, table.roots[drive]);
      consider(drive, table.spelled[drive]);
    }
    if (box != nullptr) {
      std::string name = FloppyFolderName(box->current());
      consider(0, host::Join(boxCanonical, name));
      consider(0, host::Join(table.boxDirectory, name));
    }
    return best != 0;
  }

  // The current drive and its directory from the host working directory.
  void TakeWorkingDirectory(const std::string& hostDirectory) {
    if (hostDirectory.empty() || hostDirectory.front() != '/') return;
    std::string path = host::RealPath(hostDirectory);
    if (path.empty()) path = TidyHostPath(hostDirectory);
    // The longest folder wins; on a tie the first letter, and a floppy of the box before all.
    std::size_t best = 0;
    auto consider = [&](int drive, const std::string& folder, int floppy) {
      if (folder.empty() || !host::IsInside(path, folder)) return;
      if (floppy == 0 ? folder.size() <= best : folder.size() < best) return;
      best = folder.size();
      currentDrive = static_cast<char>('A' + drive);
      if (floppy != 0) box->Insert(floppy);
      drives[drive].floppy = floppy;
      drives[drive].current = SplitHostPath(std::string_view(path).substr(folder == "/" ? 0 : folder.size()));
    };
    for (int drive = 0; drive < 26; ++drive) consider(drive, table.roots[drive], 0);
    if (box != nullptr && host::IsInside(path, boxCanonical) && path.size() > boxCanonical.size()) {
      std::vector<std::string> inside = SplitHostPath(std::string_view(path).substr(boxCanonical.size()));
      if (int floppy = FloppyNumber(inside.front()); floppy > 0) {
        consider(0, host::Join(boxCanonical, inside.front()), floppy);
      }
    }
  }
};

LinuxDos::LinuxDos(const DosConfig& config) {
  impl_ = new Impl();
  impl_->hook = &faultHook;
  impl_->removedWhileOpen = &removedWhileOpen;
  impl_->table = ReadDriveTable(config.environment);
  setupError_ = impl_->table.error;
  if (setupError_.empty() && config.lockDrivesFor != nullptr) {
    if (!impl_->table.boxDirectory.empty()) host::MakeDirectories(impl_->table.boxDirectory);  // a new box: its floppies come with Open
    const DriveTable& table = impl_->table;
    impl_->lockingProgram = config.lockDrivesFor;
    // TRONSEK_LOCKS: where the folder drives' locks are kept, if it is an absolute path.
    const std::string* named = config.environment.Find("TRONSEK_LOCKS");
    const char* locks = named != nullptr && named->c_str()[0] == '/' ? named->c_str() : nullptr;
    for (int drive = 0; drive < 2; ++drive) {
      if (!table.roots[drive].empty()) impl_->folderLocks[drive] = FolderLock(table.roots[drive], locks);
      // A folder named for the locks that takes none would leave the drive unguarded.
      if (locks != nullptr && !table.roots[drive].empty() && ::access(impl_->folderLocks[drive].c_str(), F_OK) != 0) {
        setupError_ = "TRONSEK_LOCKS : impossible d'y créer un verrou";
      }
      impl_->lockMedia[drive] = &impl_->folderLocks[drive];  // "" when not mapped: nothing to hold
    }
    if (!table.boxDirectory.empty()) impl_->lockMedia[0] = &table.boxDirectory;
    if (!table.imagePath.empty()) impl_->lockMedia[0] = &table.imagePath;
    LockDrives();
  }
  if (setupError_.empty() && !impl_->table.imagePath.empty()) OpenImageDrive(impl_->table.imagePath, nullptr, "TRONSEK_DRIVE_A");
  if (setupError_.empty() && !impl_->table.boxDirectory.empty()) {
    box_ = std::make_unique<FloppyBox>(impl_->table.boxDirectory, impl_->table.boxImages);
    std::string error;
    if (box_->Open(error, impl_->table.inDrive) && box_->images()) {
      OpenImageDrive(impl_->table.boxDirectory, box_->floppy(), impl_->table.boxVariable.c_str());
    } else if (error.empty()) {
      impl_->box = box_.get();
      impl_->boxCanonical = host::RealPath(impl_->table.boxDirectory);
      impl_->drives[0].floppy = box_->current();
    } else {
      setupError_ = impl_->table.boxVariable + " : " + error;
      box_.reset();
    }
  }
  if (setupError_.empty()) {
    impl_->TakeWorkingDirectory(config.hostWorkingDirectory);
    impl_->workingDirectory = config.hostWorkingDirectory;
    // TRONSEK_CWD=<DOS directory>: the program starts there (that drive current, in that
    // directory), as a program started from a floppy is.
    const std::string& start = impl_->table.startDirectory;
    if (!start.empty() && (SelectDrive(start[0]) != 0 || ChangeDirectory(start) != 0)) {
      setupError_ = "TRONSEK_CWD : répertoire introuvable";
    }
  }
  if (!setupError_.empty()) {
    // A wrong table is not half used: every drive answers "invalid drive" until the program,
    // which shows the error and ends, is gone.
    impl_->table.roots = {};
    impl_->table.spelled = {};
  }
}

LinuxDos::~LinuxDos() {
  PushWrites();
  for (OpenFile& file : impl_->files) {
    file.gathered.Release();
    if (file.fd >= 0) host::Close(file.fd);
  }
  for (int fd : {impl_->driveLocks[0], impl_->driveLocks[1], impl_->claimed}) {
    if (fd >= 0) host::Close(fd);
  }
  // A drive found taken during the run ended it: said under the final screen.
  if (ended_) Complain(impl_->lockingProgram, setupError_, {});
  delete impl_;
}

void LinuxDos::PushWrites() {
  for (OpenFile& file : impl_->files) {
    if (file.fd >= 0) file.gathered.Flush(file.fd);
  }
}

void LinuxDos::SetAsideCopyRing() {
  impl_->SetAsideRing();
  impl_->ring = nullptr;
}

void LinuxDos::DrawBeforeBlocking(void (*draw)(void*), void* context) {
  impl_->draw = draw;
  impl_->drawContext = context;
}

std::uint8_t Dos::Open(std::string_view path, std::uint8_t mode, Handle& handle) {
  handle = kNoHandle;
  if (ImageDrive* image = impl_->ImageFor(path)) return (mode & 7) > kReadWrite ? kInvalidAccessCode : image->Open(path, (mode & 7) != kReadOnly, handle);
  std::uint8_t access = mode & 0x07;  // the sharing bits above mean nothing to a lone program
  Impl::QuickOpen file{access == kReadOnly ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR};
  Resolved r = impl_->Resolve(path, access <= kReadWrite ? &file : nullptr);
  if (FaultResult f = impl_->Fault(DosOp::kOpen, r.hostPath); f.error != 0) {
    if (file.fd >= 0) host::Close(file.fd);
    return f.error;
  }
  const bool companion = access == kReadOnly && kProgramParts.companion != nullptr && r.error == 0 &&
                         kProgramParts.companion(r.hostPath, r.found, file.fd);
  if (file.fd < 0) {
    if (r.error != 0) return r.error;
    if (access > kReadWrite) return kInvalidAccessCode;
    if (!companion && r.names.empty()) return kAccessDenied;  // the root folder is no file
    if (!companion && !r.found) return kFileNotFound;
    if (int e = host::OpenRegular(r.hostPath, file.flags, 0, file.fd, &file.opened); e != 0) return ErrorOf(e, r.hostPath, Medium::kRead);
  }
  handle = impl_->AddFile({file.fd, r.hostPath, access, r.floppy, r.drive < 2, 0, 0, 0, 0, {}}, file.opened);
  return 0;
}

// Files are created without following a symbolic link: a name that is a link is refused, never
// written through (a record or a slice would otherwise land in whatever file the link names).
std::uint8_t Dos::Impl::CreateFile(std::string_view path, bool exclusive, Handle& handle) {
  handle = kNoHandle;
  if (ImageDrive* on = ImageFor(path)) return on->Create(path, exclusive, handle);
  Resolved r = Resolve(path);
  if (FaultResult f = Fault(DosOp::kCreate, r.hostPath); f.error != 0) return f.error;
  if (exclusive && r.found && !r.names.empty()) return kFileExists;
  if (r.error != 0) return r.error;
  if (r.names.empty() || RootFull(r)) return kAccessDenied;
  bool program = IsProgramName(r.names.back());
  int flags = O_RDWR | O_CREAT | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
  int fd = -1;
  struct stat opened {};
  if (int e = host::OpenRegular(r.hostPath, flags, program ? 0777 : 0666, fd, &opened); e != 0) {
    if (e == EEXIST) return exclusive ? kFileExists : kAccessDenied;
    if (e == ELOOP) return kAccessDenied;  // the name is a symbolic link
    return ErrorOf(e, r.hostPath, Medium::kChange);
  }
  if (program) MakeExecutable(fd);
  folders.names.Made();
  handle = AddFile({fd, r.hostPath, kReadWrite, r.floppy, r.drive < 2, 0, 0, 0, 0, {}}, opened);
  return 0;
}

std::uint8_t Dos::Create(std::string_view path, Handle& handle) { return impl_->CreateFile(path, false, handle); }

std::uint8_t Dos::CreateNew(std::string_view path, Handle& handle) { return impl_->CreateFile(path, true, handle); }

std::uint8_t Dos::Commit(Handle handle) {
  if (ImageDrive* image = impl_->ImageFile(handle)) return image->Commit(handle);
  OpenFile* file = impl_->Find(handle);
  if (file == nullptr) return kInvalidHandle;
  if (FaultResult f = impl_->Fault(DosOp::kCommit, file->hostPath); f.error != 0) return f.error;
  if (impl_->folders.Swapped(*file, impl_->box)) return kDriveNotReady;
  if (file->access == kReadOnly) return 0;  // nothing of it waits to be written
  int e = file->gathered.Flush(file->fd);
  if (e != 0) return DosErrorFromErrno(e, Medium::kChange);
  while (::fsync(file->fd) != 0) {
    if (errno != EINTR) {
      e = errno;
      break;
    }
  }
  // A file system that cannot sync this kind of file has nothing to commit.
  if (e == EINVAL || e == EROFS) e = 0;
  return e == 0 ? 0 : DosErrorFromErrno(e, Medium::kChange);
}

std::uint8_t Dos::Rename(std::string_view from, std::string_view to) {
  if (ImageDrive* image = impl_->ImageFor(from)) return image->Rename(from, to, impl_->currentDrive);
  Resolved source = impl_->Resolve(from);
  if (FaultResult f = impl_->Fault(DosOp::kRename, source.hostPath); f.error != 0) return f.error;
  if (source.error != 0) return source.error;
  if (source.names.empty() || !source.found) return kFileNotFound;
  if (impl_->HeldOpen(source.hostPath)) return kAccessDenied;
  Resolved target = impl_->Resolve(to);
  if (target.error != 0) return target.error;
  if (target.drive != source.drive || target.floppy != source.floppy) return kNotSameDevice;
  if (target.names.empty() || target.found) return kAccessDenied;
  // A program's name appears with its execute rights: given after the rename, a kill between the
  // two would leave a program (the installer beside its record) that cannot be started.
  struct stat st {};
  if (IsProgramName(target.names.back()) && ::stat(source.hostPath.c_str(), &st) == 0) {
    ::chmod(source.hostPath.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
  }
  // Never over a name that appeared since it was looked up.
  if (::renameat2(AT_FDCWD, source.hostPath.c_str(), AT_FDCWD, target.hostPath.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == EEXIST ? kAccessDenied : ErrorOf(errno, target.hostPath, Medium::kChange);
  }
  return 0;
}

ShortString Dos::LongName(std::string_view path) {
  if (impl_->ImageFor(path) != nullptr) return ShortString();
  Resolved file = impl_->Resolve(path);
  if (file.error != 0 || !file.found || file.names.empty()) return ShortString();
  const std::string name = file.hostPath.substr(file.hostPath.rfind('/') + 1);
  if (IsShortName(name) || name.size() > ShortString::kMaxLength) return ShortString();
  return ShortString(name);
}

namespace {

// A host name as the screen shows it, in cp437, into `shown` when the code page has it.
void Show(std::string_view utf8, ShortString& shown) {
  std::string out;
  if (cp437::FromUtf8(utf8, out) && out.size() <= ShortString::kMaxLength) shown = ShortString(out);
}

// A name the rebuilt file may take back: one name of a file (no folder, no control byte, none of
// the characters a long name on a FAT disk cannot hold), well-formed UTF-8, no dot file (which a
// shell would read at start), and none of the names the programs give their own files beside it.
bool MayTakeLongName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.find_first_of("/\\:*?\"<>|") != std::string_view::npos) return false;
  for (std::size_t i = 0, used = 0; i < name.size(); i += used) {
    const std::int32_t code = cp437::DecodeCodePoint(name.substr(i), used);
    if (code < 0x20 || code == 0x7F) return false;
  }
  for (std::string_view own : {"crash.crh", "install.exe", "install.tdx", "install.$$$"}) {
    if (SameName(name, own)) return false;
  }
  return true;
}

}  // namespace

ShortString Dos::ShownLongName(std::string_view path) {
  ShortString shown;
  Show(LongName(path).view(), shown);
  return shown;
}

// The entry must be the file's own, made under its 8.3 name: a long name reached by its alias (a
// user's file the rebuilt one replaced) is another file's, and keeps it. Given, the name must
// leave the file reached by the 8.3 name it has now: its alias among the folder's entries is that
// name, or it goes back.
std::uint8_t Dos::GiveLongName(std::string_view path, std::string_view name, ShortString& shown) {
  if (impl_->ImageFor(path) != nullptr) return 0;  // no long names there
  Resolved file = impl_->Resolve(path);
  if (file.error != 0) return file.error;
  if (!file.found || file.names.empty()) return kFileNotFound;
  const std::size_t slash = file.hostPath.rfind('/');
  const std::string folder = file.hostPath.substr(0, slash);
  const std::string entry = file.hostPath.substr(slash + 1);
  const bool own = IsShortName(entry);
  if (!own) Show(entry, shown);
  if (entry == name) return 0;
  if (!own || !MayTakeLongName(name)) return kAccessDenied;
  const std::string target = folder + "/" + std::string(name);
  if (host::Exists(target)) return kFileExists;
  if (impl_->HeldOpen(file.hostPath)) return kAccessDenied;
  if (::renameat2(AT_FDCWD, file.hostPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return kFileExists;
    if (errno != EINVAL || ::rename(file.hostPath.c_str(), target.c_str()) != 0) return kAccessDenied;
  }
  impl_->folders.names.Forget();
  if (!SameName(impl_->folders.names.DosNameOf(folder, std::string(name)), entry)) {
    ::rename(target.c_str(), file.hostPath.c_str());
    return kAccessDenied;
  }
  Show(name, shown);
  return 0;
}

std::uint8_t Dos::Stamp(Handle handle, FileStamp& stamp) {
  stamp = FileStamp{};
  if (ImageDrive* image = impl_->ImageFile(handle)) return image->Stamp(handle, stamp);
  OpenFile* file = impl_->Find(handle);
  if (file == nullptr) return kInvalidHandle;
  if (FaultResult f = impl_->Fault(DosOp::kSize, file->hostPath); f.error != 0) return f.error;
  if (impl_->folders.Swapped(*file, impl_->box)) return kDriveNotReady;
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) return DosErrorFromErrno(errno, Medium::kRead);
  struct tm local {};
  time_t seconds = st.st_mtim.tv_sec;
  if (::localtime_r(&seconds, &local) != nullptr && local.tm_year >= 80) {
    stamp.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  }
  stamp.host[0] = static_cast<std::uint64_t>(st.st_dev);
  stamp.host[1] = static_cast<std::uint64_t>(st.st_ino);
  stamp.host[2] = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  return 0;
}

std::uint8_t Dos::Close(Handle handle) {
  if (ImageDrive* image = impl_->ImageFile(handle)) return image->Close(handle);
  OpenFile* file = impl_->Find(handle);
  if (file == nullptr) return kInvalidHandle;
  if (FaultResult f = impl_->Fault(DosOp::kClose, file->hostPath); f.error != 0) return f.error;
  impl_->folders.ForgetRoom();
  // A mounted medium can be swapped as soon as the program asks for the next one: what was
  // written there, and its entry in the folder, are on it before the close returns. The
  // box's floppies are host folders that nobody takes out.
  int e = file->gathered.Flush(file->fd);
  if (e == 0) file->gathered.GiveBackReserve(file->fd);
  if (impl_->ring != nullptr && file->access != kReadOnly) {
    struct stat closed {};
    if (e == 0 && ::fstat(file->fd, &closed) == 0) {
      impl_->ring->Sealed(KeyOf(*file), closed);
    } else {
      impl_->Forget(*file);
    }
  }
  if (e == 0 && file->removable && file->floppy == 0 && file->access != kReadOnly) {
    e = Sync(file->fd);
    int folder = ::open(ParentOf(file->hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      if (e == 0) e = Sync(folder);
      ::close(folder);
    }
  }
  if (int closed = host::Close(file->fd); e == 0) e = closed;
  file->gathered.Release();
  *file = OpenFile{};
  return e == 0 ? 0 : DosErrorFromErrno(e, Medium::kChange);
}

std::uint8_t Dos::Read(Handle handle, void* buffer, std::uint16_t count, std::uint16_t& done) {
  return impl_->Read(handle, buffer, count, done, nullptr);
}

std::uint8_t Dos::Impl::Read(Handle handle, void* buffer, std::uint16_t count, std::uint16_t& done, host::CopyRing* into) {
  done = 0;
  if (ImageDrive* on = ImageFile(handle)) return on->Read(handle, into != nullptr ? PlaceBlock(*into, handle) : buffer, count, done);
  OpenFile* file = Find(handle);
  if (file == nullptr) return kInvalidHandle;
  FaultResult f = Fault(DosOp::kRead, file->hostPath);
  if (f.error != 0 && !f.shortCount) return f.error;
  if (file->access == 1) return kAccessDenied;
  if (folders.Swapped(*file, box)) return kDriveNotReady;
  if (int e = file->gathered.Flush(file->fd); e != 0) return DosErrorFromErrno(e, Medium::kChange);
  std::size_t limit = f.shortCount ? std::min<std::size_t>(count, *f.shortCount) : count;
  if (into != nullptr) {
    // Bytes the ring remembers are the file's as its writer left them: no read, only the file's
    // position moves past them (and back when they are not there).
    const auto length = static_cast<off_t>(limit);
    const off_t past = file->servable && f.error == 0 ? ::lseek(file->fd, length, SEEK_CUR) : -1;
    if (past >= 0) {
      if (into->Serve(KeyOf(*file), past - length, limit) != nullptr) {
        done = static_cast<std::uint16_t>(limit);
        return 0;
      }
      if (::lseek(file->fd, past - length, SEEK_SET) < 0) return DosErrorFromErrno(errno, Medium::kRead);
    }
    buffer = PlaceBlock(*into, handle);
  }
  host::Transfer t = host::ReadAll(file->fd, buffer, limit);
  done = static_cast<std::uint16_t>(t.bytes);
  if (t.error != 0) return DosErrorFromErrno(t.error, Medium::kRead);
  return f.error;
}

std::uint8_t Dos::Write(Handle handle, const void* buffer, std::uint16_t count, std::uint16_t& done) {
  return impl_->Write(handle, buffer, count, done, nullptr);
}

std::uint8_t Dos::Read(Handle handle, const CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done) {
  impl_->ring = reinterpret_cast<host::CopyRing*>(buffer.where_);
  return impl_->Read(handle, nullptr, std::min(count, buffer.size_), done, impl_->ring);
}

std::uint8_t Dos::Write(Handle handle, const CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done) {
  impl_->ring = reinterpret_cast<host::CopyRing*>(buffer.where_);
  return impl_->Write(handle, impl_->ring->block(), std::min(count, buffer.size_), done, impl_->ring);
}

std::uint8_t Dos::Impl::Write(Handle handle, const void* buffer, std::uint16_t count, std::uint16_t& done, host::CopyRing* from) {
  done = 0;
  if (ImageDrive* on = ImageFile(handle)) return on->Write(handle, buffer, count, done);
  OpenFile* file = Find(handle);
  if (file == nullptr) return kInvalidHandle;
  FaultResult f = Fault(DosOp::kWrite, file->hostPath);
  if (f.error != 0 && !f.shortCount) return f.error;
  if (file->access == kReadOnly) return kAccessDenied;
  if (folders.Swapped(*file, box)) return kDriveNotReady;
  if (count == 0) {
    // Function 40h with CX=0 cuts the file at the current position.
    Forget(*file);
    if (int e = file->gathered.Cut(file->fd); e != 0) return DosErrorFromErrno(e, Medium::kChange);
    return f.error;
  }
  std::size_t limit = folders.RoomFor(*file, box, table.spelled, f.shortCount ? std::min<std::size_t>(count, *f.shortCount) : count);
  int e = 0;
  if (from != nullptr) {
    // Only one file keeps its carried bytes in the ring: the one before sets them aside.
    if (ringTenant != handle) SetAsideRing();
    ringTenant = handle;
    e = file->gathered.WriteInPlace(file->fd, from->block(), limit);
    // Where the block went, counted back from where the file's bytes now end (which asks the
    // host only when nothing is carried; before the write it would have at every file's start).
    const off_t end = e == 0 ? file->gathered.Position(file->fd) : -1;
    if (end >= 0) {
      from->Wrote(KeyOf(*file), end - static_cast<off_t>(limit), limit);
    } else {
      Forget(*file);
    }
  } else {
    Forget(*file);
    e = file->gathered.Write(file->fd, buffer, limit);
  }
  if (e != 0) return DosErrorFromErrno(e, Medium::kChange);
  done = static_cast<std::uint16_t>(limit);
  return f.error;
}

// Seek and Position only move or read the file pointer, which DOS keeps in memory: they work
// while the floppy is out, so that a copy can step back and retry once it is in again.
std::uint8_t Dos::Seek(Handle handle, std::int32_t position) {
  if (ImageDrive* image = impl_->ImageFile(handle)) return image->Seek(handle, position);
  OpenFile* file = impl_->Find(handle);
  if (file == nullptr) return kInvalidHandle;
  if (FaultResult f = impl_->Fault(DosOp::kSeek, file->hostPath); f.error != 0) return f.error;
  if (position < 0) return kSeekError;
  // The gathered bytes stay gathered: a retried block goes back to where they end, and a file
  // cut back drops those past the cut unwritten.
  if (int e = file->gathered.Seek(file->fd, position); e != 0) return DosErrorFromErrno(e, Medium::kRead);
  return 0;
}

std::uint8_t Dos::Position(Handle handle, std::int32_t& position) {
  position = 0;
  if (ImageDrive* image = impl_->ImageFile(handle)) return image->Position(handle, position);
  OpenFile* file = impl_->Find(handle);
  if (file == nullptr) return kInvalidHandle;
  if (FaultResult f = impl_->Fault(DosOp::kSeek, file->hostPath); f.error != 0) return f.error;
  off_t at = file->gathered.Position(file->fd);
  if (at < 0) return DosErrorFromErrno(errno, Medium::kRead);
  position = static_cast<std::int32_t>(std::min<off_t>(at, INT32_MAX));
  return 0;
}

std::uint8_t Dos::Size(Handle handle, std::int32_t& size) {
  std::int64_t large = 0;
  std::uint8_t error = LargeSize(handle, large);
  size = static_cast<std::int32_t>(std::min<std::int64_t>(large, INT32_MAX));
  return error;
}

std::uint8_t Dos::LargeSize(Handle handle, std::int64_t& size) {
  size = 0;
  if (ImageDrive* image = impl_->ImageFile(handle)) return image->Size(handle, size);
  OpenFile* file = impl_->Find(handle);
  if (file == nullptr) return kInvalidHandle;
  if (FaultResult f = impl_->Fault(DosOp::kSize, file->hostPath); f.error != 0) return f.error;
  if (impl_->folders.Swapped(*file, impl_->box)) return kDriveNotReady;
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) return DosErrorFromErrno(errno, Medium::kRead);
  size = static_cast<std::int64_t>(file->gathered.SizeWith(st.st_size));
  return 0;
}

std::uint8_t Dos::Delete(std::string_view path) {
  if (ImageDrive* image = impl_->ImageFor(path)) return image->Delete(path);
  Resolved r = impl_->Resolve(path);
  if (FaultResult f = impl_->Fault(DosOp::kDelete, r.hostPath); f.error != 0) return f.error;
  if (r.error != 0) return r.error;
  if (r.names.empty()) return kAccessDenied;
  if (!r.found) return kFileNotFound;
  if (r.directory || impl_->HeldOpen(r.hostPath)) return kAccessDenied;  // 41h deletes files only, and closed ones
  // Its inode may soon be another file's.
  if (impl_->ring != nullptr) impl_->ring->ForgetAll();
  if (::unlink(r.hostPath.c_str()) != 0) return ErrorOf(errno, r.hostPath, Medium::kChange);
  return 0;
}

std::uint8_t Dos::MakeDirectory(std::string_view path) {
  if (ImageDrive* image = impl_->ImageFor(path)) return image->MakeDirectory(path);
  Resolved r = impl_->Resolve(path);
  if (FaultResult f = impl_->Fault(DosOp::kMakeDirectory, r.hostPath); f.error != 0) return f.error;
  if (r.error != 0) return r.error;
  if (r.names.empty() || r.found || impl_->RootFull(r)) return kAccessDenied;
  if (::mkdir(r.hostPath.c_str(), 0777) != 0) {
    return errno == ENOENT ? kPathNotFound : DosErrorFromErrno(errno, Medium::kChange);
  }
  return 0;
}

std::uint8_t Dos::ChangeDirectory(std::string_view path) {
  if (ImageDrive* image = impl_->ImageFor(path)) return image->ChangeDirectory(path);
  Resolved r = impl_->Resolve(path);
  if (FaultResult f = impl_->Fault(DosOp::kChangeDirectory, r.hostPath); f.error != 0) return f.error;
  if (r.error != 0) return r.error;
  if (!r.directory) return kPathNotFound;
  if (::access(r.hostPath.c_str(), X_OK) != 0) return DosErrorFromErrno(errno, Medium::kRead);
  impl_->CurrentNames(r.drive) = std::move(r.names);
  return 0;
}

char Dos::CurrentDrive() const { return impl_->currentDrive; }

std::uint8_t Dos::SelectDrive(char letter) {
  letter = UpperLetter(letter);
  if (letter < 'A' || letter > 'Z' || !impl_->Mapped(Index(letter))) return kInvalidDrive;
  impl_->currentDrive = letter;
  return 0;
}

std::uint8_t Dos::CurrentDirectory(char letter, ShortString& directory) const {
  letter = letter == 0 ? impl_->currentDrive : UpperLetter(letter);
  directory = ShortString();
  if (letter < 'A' || letter > 'Z' || !impl_->Mapped(Index(letter))) return kInvalidDrive;
  if (letter == 'A' && impl_->image != nullptr) {
    directory = ShortString(impl_->image->CurrentDirectory());
    return 0;
  }
  std::string out(1, letter);
  out.append(":\\");
  // The host names, each shown as the programs see it: a long one by its alias.
  const std::vector<std::string>& names = impl_->CurrentNames(Index(letter));
  std::string folder = impl_->Root(Index(letter));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out.append(impl_->folders.names.DosNameOf(folder, names[i]));
    folder = host::Join(folder, names[i]);
  }
  // The programs name files in it after a closing backslash: that must fit as well.
  if (out.size() >= ShortString::kMaxLength) return kDirectoryTooLong;
  directory = ShortString(out);
  return 0;
}

std::int32_t Dos::FreeSpace(char letter) const {
  letter = letter == 0 ? impl_->currentDrive : UpperLetter(letter);
  if (letter < 'A' || letter > 'Z' || !impl_->Mapped(Index(letter))) return -1;
  if (letter == 'A' && impl_->image != nullptr) return impl_->image->FreeSpace();  // what its FAT counts
  std::string root = impl_->Root(Index(letter));
  const int floppy = impl_->IsBox(Index(letter)) ? impl_->box->current() : 0;
  const std::uint32_t before = impl_->folders.services();
  if (impl_->Fault(DosOp::kFreeSpace, root).error != 0) return -1;
  return impl_->folders.FreeSpace(root, letter, floppy, before);
}

std::uint8_t Dos::ShortName(std::string_view path, ShortString& name) {
  name = ShortString();
  if (impl_->ImageFor(path) != nullptr) return kGeneralFailure;  // a FAT12 floppy holds 8.3 names only
  Resolved r = impl_->Resolve(path);
  if (r.error != 0) return r.error;
  if (r.names.empty() || !r.found) return r.names.empty() ? kAccessDenied : kFileNotFound;
  std::uint8_t unreadable = 0;
  const std::string alias = impl_->folders.names.DosNameOf(ParentOf(r.hostPath), r.names.back(), &unreadable);
  if (unreadable == 0) name.Append(std::string_view(alias));
  return unreadable;
}

std::string LinuxDos::HostPath(std::string_view dosPath) const {
  if (ImageDrive* image = impl_->ImageFor(dosPath)) return image->HostPath();
  Resolved r = impl_->Resolve(dosPath);
  if (r.error == kInvalidDrive) return {};
  return r.hostPath;
}


// A drive serves one program at a time: two programs each with its own copy of a floppy's
// directory and FAT would write over each other's files. Taken before the medium is touched,
// or, for a medium not there yet, as soon as a service or a wait for a key finds it there.
bool LinuxDos::LockDrives() {
  for (int drive = 0; drive < 2; ++drive) {
    if (!impl_->Hold(drive)) {
      setupError_ = "le lecteur A: sert déjà à un autre programme";
      setupError_[11] = static_cast<char>('A' + drive);
      return false;
    }
  }
  return true;
}

bool Dos::OnFloppy(std::string_view path) {
  const char letter = UpperLetter(path.size() > 1 && path[1] == ':' ? path[0] : impl_->currentDrive);
  if (letter == 'A' || letter == 'B') return true;
  // The floppies reached from another drive: the path, or a folder above it, is the folder of
  // a floppy drive or of the box, or the image that is A:.
  const DriveTable& table = impl_->table;
  for (std::string there = impl_->Resolve(path).hostPath;; there = ParentOf(there)) {
    struct stat at {}, floppy {};
    for (const std::string* medium : {&table.roots[0], &table.roots[1], &table.boxDirectory, &table.imagePath}) {
      if (::stat(there.c_str(), &at) == 0 && ::stat(medium->c_str(), &floppy) == 0 && at.st_dev == floppy.st_dev &&
          at.st_ino == floppy.st_ino) {
        return true;
      }
    }
    if (there.size() <= 1) return false;
  }
}

std::uint8_t Dos::ClaimCurrentDirectory() {
  impl_->claimed = TryLock(impl_->Resolve(".").hostPath);
  return impl_->claimed == -2 ? kAccessDenied : 0;
}

bool Dos::StillNamed(Handle handle) {
  const OpenFile* file = impl_->Find(handle);
  struct stat named {};
  return file == nullptr || (::stat(file->hostPath.c_str(), &named) == 0 && named.st_dev == file->device && named.st_ino == file->inode);
}

// A: as a FAT12 volume. What is not a floppy-sized FAT12 volume is refused before anything is
// written to it.
void LinuxDos::OpenImageDrive(const std::string& hostPath, const int* floppy, const char* variable) {
  if (const Fat12Support* fat12 = LoadFat12Support(setupError_)) {
    impl_->image = fat12->open(hostPath, floppy);
    setupError_ = impl_->image->Refusal(variable);
  }
}

bool LinuxDos::Invalidate(Drive::Reason reason) {
  impl_->folders.Invalidate(reason);
  if (impl_->image != nullptr) impl_->image->Invalidate(reason);
  ended_ = !LockDrives();
  return !ended_;
}

bool LinuxDos::ArgumentToDos(std::string_view hostArgument, std::string& dosPath) const {
  dosPath.clear();
  if (hostArgument.empty() || hostArgument.front() != '/') {
    std::string start = impl_->workingDirectory;
    return DosTextOfHostText(start.empty() || start.front() != '/' ? std::string() : start, hostArgument, impl_->folders.names, dosPath);
  }
  char letter = 0;
  std::string root, rest;
  if (!impl_->DriveOfHostPath(TidyHostPath(hostArgument), letter, root, rest)) {
    // Written through a link that leads into a drive: try where it really is.
    std::string real = host::RealPath(std::string(hostArgument));
    if (real.empty() || !impl_->DriveOfHostPath(real, letter, root, rest)) return false;
  }
  dosPath = std::string(1, letter) + ":\\";
  return DosTextOfHostText(root, rest, impl_->folders.names, dosPath);
}

}  // namespace platform
