// The file a program has installed beside it: the splitter's installer, in lib/tronsek/ next to
// the bin/ folder of the splitter, stands for a missing install.exe in the start directory.
// Linked into the splitter alone (the DOS file services refer to it weakly).
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>
#include <unistd.h>

#include "platform/linux/host_file.h"
#include "platform/linux/linux_dos.h"

namespace platform {

constexpr char kName[] = "install.exe";

extern "C" bool tronsek_companion(std::string& hostPath) {
  // The host's own working directory is the start directory: the DOS services keep the current
  // directories of the drives to themselves.
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || strcasecmp(hostPath.c_str() + slash + 1, kName) != 0) return false;
  char* start = getcwd(nullptr, 0);
  bool inStart = start != nullptr && host::RealPath(hostPath.substr(0, slash + (slash == 0))) == host::RealPath(start);
  std::free(start);
  if (!inStart) return false;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  *std::strrchr(self, '/') = '\0';
  hostPath = std::string(self) + "/../lib/tronsek/" + kName;
  return true;
}

}  // namespace platform
