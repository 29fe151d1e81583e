// The splitter opens the same few files again and again: the file to cut at every floppy, and
// each slice twice. Once the folders on the way are known, such an open takes one host call
// instead of a look at every name (see tronsek_open_as_known in linux_dos.h).
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/host_file.h"
#include "platform/linux/linux_dos.h"
#include "platform/linux/name_lookup.h"

namespace {

// Fails with ELOOP when any name on the path is a symbolic link.
int OpenWithoutLinks(const char* path, int flags, unsigned) {
  open_how how {};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
}

}  // namespace

extern "C" bool tronsek_open_as_known(platform::FolderNames& names, const std::vector<std::string>& dosNames, int flags,
                                      std::string& hostPath, int& fd, struct stat& opened, bool& unavailable) {
  if (dosNames.empty()) return false;
  for (const std::string& name : dosNames) {
    const std::string spelled = names.KnownSpelling(hostPath, name);
    if (spelled.empty()) return false;
    hostPath = platform::host::Join(hostPath, spelled);
  }
  const int e = platform::host::OpenRegular(hostPath, flags, 0, fd, &opened, OpenWithoutLinks);
  // No openat2 (an older kernel), or a sandbox that refuses it: the walk of every name does.
  unavailable = e == ENOSYS || e == EPERM;
  return e == 0;
}
