// The splitter opens the same few files again and again: the file to cut at every floppy, and
// each slice twice. Once the folders on the way are known, such an open takes one host call
// instead of a look at every name (see DosParts::openAsKnown in linux_dos.h).
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/drives/host_file.h"
#include "platform/linux/drives/linux_dos.h"
#include "platform/linux/drives/name_lookup.h"

namespace {

// Fails with ELOOP when any name on the path is a symbolic link.
int OpenWithoutLinks(const char* path, int flags, unsigned) {
  open_how how {};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
}

}  // namespace

bool platform::OpenAsKnown(FolderNames& names, const std::vector<std::string>& dosNames, int flags, std::string& hostPath,
                           int& fd, struct stat& opened, bool& unavailable) {
  if (dosNames.empty() || dosNames.size() > 32) return false;
  // First what the listings read before tell, then the folders whose listing it rests on, looked
  // at (and read again when they changed since).
  std::string folders[32], spelled[32];
  bool verify[32] = {};
  for (std::size_t i = 0; i < dosNames.size(); ++i) {
    folders[i] = hostPath;
    spelled[i] = names.KnownSpelling(hostPath, dosNames[i], verify[i]);
    if (spelled[i].empty()) return false;
    hostPath = platform::host::Join(hostPath, spelled[i]);
  }
  for (std::size_t i = 0; i < dosNames.size(); ++i) {
    if (verify[i] && !names.StillSpelled(folders[i], dosNames[i], spelled[i])) return false;
  }
  const int e = platform::host::OpenRegular(hostPath, flags, 0, fd, &opened, OpenWithoutLinks);
  // No openat2 (an older kernel), or a sandbox that refuses it: the walk of every name does.
  unavailable = e == ENOSYS || e == EPERM;
  return e == 0;
}
