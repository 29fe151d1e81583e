#include "platform/linux/drives/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform::host {

Transfer ReadAll(int fd, void* buffer, std::size_t count) {
  Transfer t;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (t.bytes < count) {
    ssize_t n = ::read(fd, bytes + t.bytes, count - t.bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      t.error = errno;
      break;
    }
    if (n == 0) break;  // end of file
    t.bytes += static_cast<std::size_t>(n);
  }
  return t;
}

Transfer WriteAll(int fd, const void* buffer, std::size_t count) {
  Transfer t;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (t.bytes < count) {
    ssize_t n = ::write(fd, bytes + t.bytes, count - t.bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      t.error = errno;
      break;
    }
    if (n == 0) {  // no progress and no error: the medium takes nothing more
      t.error = ENOSPC;
      break;
    }
    t.bytes += static_cast<std::size_t>(n);
  }
  return t;
}

int OpenRegular(const std::string& path, int flags, unsigned mode, int& fd, struct stat* status,
                int (*open)(const char* path, int flags, unsigned mode)) {
  fd = -1;
  // O_NONBLOCK so that a pipe cannot hang the open; cleared again below unless asked for. A
  // file this very call creates (O_CREAT | O_EXCL) is a new regular file, which needs neither.
  const int nonBlocking = (flags & O_EXCL) != 0 ? 0 : O_NONBLOCK;
  const int all = flags | O_CLOEXEC | O_NOCTTY | nonBlocking;
  int f;
  do {
    f = open != nullptr ? open(path.c_str(), all, mode) : ::open(path.c_str(), all, static_cast<mode_t>(mode));
  } while (f < 0 && errno == EINTR);
  if (f < 0) return errno;
  struct stat own {};
  struct stat& st = status != nullptr ? *status : own;
  if (::fstat(f, &st) != 0) {
    int e = errno;
    ::close(f);
    return e;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(f);
    return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  }
  // The status flags as asked for: F_SETFL leaves the access mode and the opening flags alone.
  if (nonBlocking & ~flags) ::fcntl(f, F_SETFL, flags);
  fd = f;
  return 0;
}

int Close(int fd) {
  // Linux releases the descriptor even when close reports EINTR: never retry.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

Kind KindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Kind::kMissing;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  if (S_ISDIR(st.st_mode)) return Kind::kDirectory;
  return Kind::kOther;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) { return KindOf(path) == Kind::kDirectory; }

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string out(resolved);
  std::free(resolved);
  return out;
}

int MakeDirectories(const std::string& path) {
  if (IsDirectory(path) || ::mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno == ENOENT) {  // the folder above first
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return ENOENT;
    if (int e = MakeDirectories(path.substr(0, slash)); e != 0) return e;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
  }
  if (errno != EEXIST) return errno;
  return IsDirectory(path) ? 0 : ENOTDIR;
}

int ForEachEntry(const std::string& folder, bool (*visit)(void* context, int folderFd, const char* name), void* context) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY);
  if (fd < 0) return errno;
  alignas(dirent64) char buffer[8192];  // a floppy's whole root at once; small, for the folders counted within folders
  int error = 0;
  for (bool more = true; more;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    for (ssize_t at = 0; at < got && more;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") more = visit(context, fd, entry->d_name);
    }
  }
  ::close(fd);
  return error;
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

bool IsInside(std::string_view path, std::string_view folder) {
  if (folder == "/") return !path.empty() && path.front() == '/';
  if (path.size() < folder.size() || path.substr(0, folder.size()) != folder) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace platform::host
