// The file a program has installed beside it: the splitter's installer, in lib/tronsek/ next to
// the bin/ folder of the splitter, stands for a missing install.exe in the start directory.
// Linked into the splitter alone (run_program.cpp refers to it weakly).
#include <cstring>
#include <string>

#include <strings.h>
#include <unistd.h>

#include "platform/linux/host_file.h"
#include "platform/program.h"

namespace platform {

bool InstalledCompanion(std::string& hostPath, const std::string& startFolder) {
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || strcasecmp(hostPath.c_str() + slash + 1, kProgramInfo.companion) != 0 ||
      host::RealPath(hostPath.substr(0, slash + (slash == 0))) != startFolder) {
    return false;
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  *std::strrchr(self, '/') = '\0';
  hostPath = std::string(self) + "/../lib/tronsek/" + kProgramInfo.companion;
  return true;
}

}  // namespace platform
