// A blank DOS floppy: boot sector, two FATs, an empty root directory.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/drives/fat12/little_endian.h"
#include "platform/linux/drives/fat12/volume.h"

namespace platform::fat12 {
namespace {

// The boot code of a disk that holds no system: int 18h, where the BIOS tries the next drive.
constexpr std::uint8_t kNoSystem[] = {0xCD, 0x18, 0xEB, 0xFE};

// The process that makes a blank named `name` ("disk003.img.<pid>.new"), 0 for any other name.
pid_t MakerOf(std::string_view name) {
  constexpr std::string_view kEnd = ".new";
  if (name.size() < 4 + 1 + 5 + 1 + kEnd.size() || name.substr(0, 4) != "disk" || !name.ends_with(kEnd)) return 0;
  name.remove_suffix(kEnd.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  const std::string_view floppy = name.substr(4, dot - 4), pid = name.substr(dot + 1);
  auto digits = [](std::string_view text) {
    return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!floppy.ends_with(".img")) return 0;
  if (!digits(floppy.substr(0, floppy.size() - 4)) || !digits(pid) || pid[0] == '0') return 0;
  long number = 0;
  for (char c : pid) number = number * 10 + (c - '0');
  return static_cast<pid_t>(number);
}

}  // namespace

// A blank whose maker was killed stays under its making name. It is removed only when that
// process is gone and no one holds the file locked (a maker in another pid namespace does).
void RemoveAbandonedBlanks(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int at = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t maker = MakerOf(entry->d_name);
    if (maker <= 0 || ::kill(maker, 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(at, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      ::unlinkat(at, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

std::uint32_t NewSerial() {
  static std::uint32_t made = 0;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint32_t dateTime = LocalDosTime();
  return (dateTime + static_cast<std::uint32_t>(now.tv_nsec / 10000000) * 0x101u) ^ (++made * 0x10001u);
}

int Format(Medium& medium, const Geometry& g, std::uint32_t serial) {
  const unsigned sector = g.bytesPerSector;
  const unsigned rootSectors = (g.rootEntries * 32u + sector - 1) / sector;
  std::vector<std::uint8_t> area((g.reservedSectors + g.fats * g.sectorsPerFat + rootSectors) * sector);
  std::uint8_t* boot = area.data();
  boot[0] = 0xEB;  // jmp short past the parameters, nop
  boot[1] = 0x3C;
  boot[2] = 0x90;
  std::copy_n("MSDOS5.0", 8, boot + 3);  // what DOS itself writes; some programs look for it
  Put16(boot + 11, sector);
  boot[13] = g.sectorsPerCluster;
  Put16(boot + 14, g.reservedSectors);
  boot[16] = g.fats;
  Put16(boot + 17, g.rootEntries);
  Put16(boot + 19, g.totalSectors);
  boot[21] = g.media;
  Put16(boot + 22, g.sectorsPerFat);
  Put16(boot + 24, g.sectorsPerTrack);
  Put16(boot + 26, g.heads);
  boot[36] = 0x00;  // drive number: the first floppy drive
  boot[38] = 0x29;  // the serial number, label and type below are there
  Put32(boot + 39, serial);
  std::copy_n("NO NAME    ", 11, boot + 43);
  std::copy_n("FAT12   ", 8, boot + 54);
  std::copy_n(kNoSystem, sizeof kNoSystem, boot + 62);
  boot[510] = 0x55;
  boot[511] = 0xAA;
  for (unsigned fat = 0; fat < g.fats; ++fat) {
    std::uint8_t* table = boot + (g.reservedSectors + fat * g.sectorsPerFat) * sector;
    table[0] = g.media;  // entries 0 and 1: the media byte, then end-of-chain marks
    table[1] = 0xFF;
    table[2] = 0xFF;
  }
  const std::uint64_t bytes = std::uint64_t{g.totalSectors} * sector;
  if (medium.Size() < bytes) return ENOSPC;
  return medium.Write(0, area.data(), area.size());
}

namespace {

// A blank under its making name, formatted and synced; `fd` holds it locked until it is named
// (no other process takes it for abandoned meanwhile). Nothing is left on failure.
int MakeUnnamed(const std::string& making, const Geometry& geometry, int& fd) {
  fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Left by a killed process that had this number: nobody else makes it.
    if (fd < 0 && errno == EEXIST && attempt == 0) ::unlink(making.c_str());
  }
  if (fd < 0) return errno;
  ::flock(fd, LOCK_EX | LOCK_NB);
  int e = ::ftruncate(fd, static_cast<off_t>(std::uint64_t{geometry.totalSectors} * geometry.bytesPerSector)) == 0 ? 0 : errno;
  std::unique_ptr<Medium> medium;
  if (e == 0) e = OpenMedium(making, medium);
  if (e == 0) e = Format(*medium, geometry, NewSerial());
  if (e == 0) e = medium->Sync();  // formatted on the disk before the name says it is
  if (e != 0) {
    ::unlink(making.c_str());
    ::close(fd);
    fd = -1;
  }
  return e;
}

// The made blank takes its name, never over an image that appeared meanwhile (where the file
// system cannot rename so, a link); its making name and lock go in any case.
int TakeName(const std::string& making, int fd, const std::string& hostPath) {
  int e = 0;
  if (::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, hostPath.c_str(), RENAME_NOREPLACE) != 0) {
    e = errno;
    if (e == EINVAL) e = ::link(making.c_str(), hostPath.c_str()) == 0 ? 0 : errno;
  }
  ::unlink(making.c_str());
  ::close(fd);
  return e;
}

// The blank made ahead for a box's next floppy, on a thread of its own, so that its sync (a flush
// of the disk's write cache, whatever few blocks it holds) is waited for while the floppy before
// it is written rather than when it is asked for. Never freed: a program that ends while it is
// made neither waits for it nor tears down what the thread still uses (what it leaves is removed
// as an abandoned blank).
struct Ahead {
  pthread_t maker {};
  bool running = false;
  std::string path, making;  // the name it is for, the name it is made under
  Geometry geometry {};
  int fd = -1;
  int result = 0;
};

Ahead& TheAhead() {
  static Ahead* ahead = new Ahead;
  return *ahead;
}

void* MakeAhead(void* argument) {
  auto& ahead = *static_cast<Ahead*>(argument);
  ahead.result = MakeUnnamed(ahead.making, ahead.geometry, ahead.fd);
  return nullptr;
}

void Settle(Ahead& ahead) {
  if (ahead.running) ::pthread_join(ahead.maker, nullptr);
  ahead.running = false;
}

}  // namespace

// The image is made whole under a name of its own (this process's), then takes its name: a kill
// half-way leaves no image under it that is not a formatted floppy, and the next blank made in
// that folder removes what the kill left.
int CreateImage(const std::string& hostPath, const Geometry& geometry) {
  const std::size_t slash = hostPath.rfind('/');
  RemoveAbandonedBlanks(slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash));
  const std::string making = hostPath + "." + std::to_string(::getpid()) + ".new";
  int fd = -1;
  if (int e = MakeUnnamed(making, geometry, fd); e != 0) return e;
  return TakeName(making, fd, hostPath);
}

int CreateImageAhead(const std::string& hostPath, const Geometry& geometry, const std::string& nextPath) {
  Ahead& ahead = TheAhead();
  Settle(ahead);
  int e = 0;
  if (ahead.fd >= 0 && ahead.path == hostPath && std::memcmp(&ahead.geometry, &geometry, sizeof geometry) == 0) {
    e = TakeName(ahead.making, ahead.fd, hostPath);
    ahead.fd = -1;
    // Its making name was taken away meanwhile (a clean-up of the folder): made then and there.
    if (e == ENOENT) e = CreateImage(hostPath, geometry);
  } else {
    DropImageAhead();
    e = CreateImage(hostPath, geometry);
  }
  // A file system in memory syncs for nothing: a thread there would only cost.
  struct stat there {};
  struct statfs fs {};
  if (e != 0 || nextPath.empty() || ::lstat(nextPath.c_str(), &there) == 0) return e;
  if (::statfs(hostPath.c_str(), &fs) != 0 || fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) return e;
  ahead.path = nextPath;
  ahead.making = nextPath + "." + std::to_string(::getpid()) + ".new";
  ahead.geometry = geometry;
  // The maker takes no signal: a kill or a window change stays the main thread's, whose handlers
  // give the terminal back while no frame is being drawn.
  sigset_t all {}, mask {};
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &mask);
  ahead.running = ::pthread_create(&ahead.maker, nullptr, MakeAhead, &ahead) == 0;
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (ahead.running) ::pthread_setname_np(ahead.maker, "blank ahead");  // as ps and gdb show it
  return e;
}

void DropImageAhead() {
  Ahead& ahead = TheAhead();
  Settle(ahead);
  if (ahead.fd >= 0) {
    ::unlink(ahead.making.c_str());
    ::close(ahead.fd);
    ahead.fd = -1;
  }
  ahead.path.clear();
}

}  // namespace platform::fat12
