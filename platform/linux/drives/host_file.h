#pragma once
// Thin wrappers over the host's file calls: each returns what it did and the errno, never a
// global error, and transfers loop over short counts and EINTR.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace platform::host {

struct Transfer {
  std::size_t bytes = 0;  // moved before the end of file or the error
  int error = 0;          // errno, 0 when all was moved (or the file ended)
};

// Reads until `count` bytes, the end of the file or an error.
Transfer ReadAll(int fd, void* buffer, std::size_t count);
// Writes until `count` bytes or an error (a write that moves nothing counts as ENOSPC).
Transfer WriteAll(int fd, const void* buffer, std::size_t count);

// Opens with O_CLOEXEC | O_NOCTTY (and without waiting for the other end of a pipe: O_NONBLOCK
// during the open, kept only when asked for); anything but a regular file is refused with EISDIR (a folder)
// or EACCES (a device, a pipe: DOS programs only open files, and a pipe would block here).
// Returns the errno or 0; `status`, when given, receives the file's (fstat).
// `open`, when given, opens instead of open(2), with the same arguments.
int OpenRegular(const std::string& path, int flags, unsigned mode, int& fd, struct stat* status = nullptr,
                int (*open)(const char* path, int flags, unsigned mode) = nullptr);
int Close(int fd);

enum class Kind : std::uint8_t { kMissing, kFile, kDirectory, kOther };
// What the path names, following symbolic links.
Kind KindOf(const std::string& path);
// True when the name itself exists, a dangling symbolic link included.
bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
// The path with every symbolic link, "." and ".." resolved; empty when it does not exist.
std::string RealPath(const std::string& path);
// Makes the folder and the missing folders above it. Returns the errno or 0.
int MakeDirectories(const std::string& path);

// Calls `visit(context, folderFd, name)` for each entry of the folder, "." and ".." left out,
// until it returns false. Returns 0, or the errno when the folder cannot be opened or read.
// (Unlike opendir, it takes no status of the folder.)
int ForEachEntry(const std::string& folder, bool (*visit)(void* context, int folderFd, const char* name), void* context);

// "a" + "/" + "b", without doubling the slash after "/".
std::string Join(std::string_view folder, std::string_view name);
// True when `path` is `folder` or lies under it (both absolute and canonical).
bool IsInside(std::string_view path, std::string_view folder);

}  // namespace platform::host
