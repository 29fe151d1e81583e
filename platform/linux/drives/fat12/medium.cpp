// An image file or a floppy drive as the medium of a FAT12 volume.
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/drives/fat12/volume.h"

namespace platform::fat12 {
namespace {

class FileMedium final : public Medium {
 public:
  FileMedium(int fd, std::string path, const struct stat& st, bool readOnly, std::uint64_t size)
      : fd_(fd), path_(std::move(path)), device_(S_ISBLK(st.st_mode)), readOnly_(readOnly), size_(size),
        dev_(st.st_dev), ino_(st.st_ino), rdev_(st.st_rdev) {}
  ~FileMedium() override { ::close(fd_); }

  std::uint64_t Size() const override { return size_; }

  int Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    auto* bytes = static_cast<char*>(buffer);
    while (count > 0) {
      ssize_t n = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return EIO;  // past the end: the sector is not there
      bytes += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return 0;
  }

  int Write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    if (readOnly_) return EROFS;
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
      ssize_t n = ::pwrite(fd_, bytes, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return ENOSPC;
      bytes += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return 0;
  }

  int Sync() override {
    if (readOnly_) return 0;
    return ::fsync(fd_) == 0 ? 0 : errno;
  }

  int Barrier() override {
    if (!device_ || readOnly_) return 0;
    return ::fdatasync(fd_) == 0 ? 0 : errno;
  }

  // An image file's clusters are holes until written: space taken ahead spares the host a delayed
  // allocation for every page. Not on a device, nor on a file system in memory, which has no
  // blocks to place (it measured slower there); a refusal (a full disk) leaves it to the writes.
  void Reserve(std::uint64_t offset, std::uint64_t count) override {
    if (device_ || readOnly_ || !reserving_) return;
    if (!reservingChecked_) {
      reservingChecked_ = true;
      struct statfs fs {};
      if (::fstatfs(fd_, &fs) != 0 || fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) {
        reserving_ = false;
        return;
      }
    }
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(count)) != 0 &&
        (errno == EOPNOTSUPP || errno == ENOSYS)) {
      reserving_ = false;
    }
  }

  // A file size limit under the image's end makes its writes fail at once: nothing is held back.
  std::int64_t Room() override {
    if (device_) return INT64_MAX;
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size_) return 0;
    struct statvfs fs {};
    if (::fstatvfs(fd_, &fs) != 0) return 0;
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
  }

  bool Swappable() const override { return device_; }

  void Forget() override {
    if (device_) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
  }

  // The file or device node must still be there and be the same: a removed image is a pulled
  // floppy, and writes to the removed file would be lost with it.
  int Check() override {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return ENOMEDIUM;
    if (device_ ? st.st_rdev != rdev_ : st.st_dev != dev_ || st.st_ino != ino_) return ENOMEDIUM;
    return 0;
  }

 private:
  int fd_;
  std::string path_;
  bool device_;
  bool readOnly_;
  bool reserving_ = true, reservingChecked_ = false;
  std::uint64_t size_;
  dev_t dev_;
  ino_t ino_;
  dev_t rdev_;
};

int OpenWith(const std::string& path, int flags, int& fd) {
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

}  // namespace

int OpenMedium(const std::string& hostPath, std::unique_ptr<Medium>& out) {
  out.reset();
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  // O_EXCL on a block device: refused while anything has it mounted.
  int exclusive = S_ISBLK(st.st_mode) ? O_EXCL : 0;
  int fd = -1;
  bool readOnly = false;
  int e = OpenWith(hostPath, O_RDWR | exclusive, fd);
  if (e == EROFS || e == EACCES || e == EPERM) {
    readOnly = true;
    e = OpenWith(hostPath, O_RDONLY | exclusive, fd);
  }
  if (e != 0) return e;
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))) {
    e = errno != 0 ? errno : EACCES;
    ::close(fd);
    return e;
  }
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (S_ISBLK(st.st_mode) && ::ioctl(fd, BLKGETSIZE64, &size) != 0) {
    e = errno;
    ::close(fd);
    return e;
  }
  if (int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  out = std::make_unique<FileMedium>(fd, hostPath, st, readOnly, size);
  return 0;
}

}  // namespace platform::fat12
