// The installer the splitter copies onto the first floppy when the start directory's own does
// not stand: the one installed in lib/tronsek/ next to the bin/ folder of the splitter, or the
// one TRONSEK_INSTALLER names (a host path, or "dos" for the DOS installer installed with it).
// The splitter's piece of the file services (DosParts::companion).
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>
#include <unistd.h>

#include "platform/linux/drives/host_file.h"
#include "platform/linux/drives/linux_dos.h"

namespace platform {

constexpr char kName[] = "install.exe";

namespace {

bool Companion(std::string& hostPath, bool found) {
  // The host's own working directory is the start directory: the DOS services keep the current
  // directories of the drives to themselves.
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || strcasecmp(hostPath.c_str() + slash + 1, kName) != 0) return false;
  const char* chosen = std::getenv("TRONSEK_INSTALLER");
  if (chosen != nullptr && *chosen == '\0') chosen = nullptr;
  // One in the start directory comes first, unless the user named another.
  if (found && chosen == nullptr) return false;
  char* start = getcwd(nullptr, 0);
  bool inStart = start != nullptr && host::RealPath(hostPath.substr(0, slash + (slash == 0))) == host::RealPath(start);
  std::free(start);
  if (!inStart) return false;
  if (chosen != nullptr && std::strcmp(chosen, "dos") != 0) {
    hostPath = chosen;  // relative to the start directory, which is the host's working directory
    return true;
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  *std::strrchr(self, '/') = '\0';
  const std::string installed = std::string(self) + "/../lib/tronsek/";
  if (chosen == nullptr) {
    hostPath = installed + kName;
    return true;
  }
  // The DOS installer as the package installs it, or as a build folder holds it (dos/ beside
  // the splitter, where the tests' DOS build goes).
  hostPath = installed + "dos/INSTALL.EXE";
  if (!host::Exists(hostPath)) hostPath = std::string(self) + "/dos/INSTALL.EXE";
  return true;
}

}  // namespace

bool InstalledCompanion(std::string& hostPath, bool found, int& fd) {
  if (!Companion(hostPath, found)) return false;
  if (fd >= 0) host::Close(fd);
  fd = -1;
  return true;
}

}  // namespace platform
