#pragma once
// A Dos over temporary folders: C: is <root>/c, A: the box <root>/floppies (as harness::TempDrives
// lays them out), the working directory C:\WORK unless a test says otherwise.
#include <string>

#include "platform/linux/drives/linux_dos.h"
#include "support/harness.h"

namespace dos_test {

struct DosWorld {
  harness::TempDrives temp;
  std::string base = temp.root;

  std::string Host(const std::string& relative) const { return base + "/" + relative; }

  platform::DosConfig Config(const std::string& workRelative = "c/work") const {
    platform::DosConfig config;
    config.environment = temp.Options().dos.environment;
    config.hostWorkingDirectory = Host(workRelative);
    return config;
  }
};

}  // namespace dos_test
