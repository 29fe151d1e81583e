// The installer on a slow floppy, for the tests of what the screen shows while a call waits:
// TRONSEK_TEST_SLOW="<open|read> <host file name> <milliseconds> [<failures> [<fast>]]". The
// first <fast> opens or reads of that file are left alone; the <failures> after them fail with a
// read fault (161); each later one waits <milliseconds> first, inside the DOS service, as a slow
// drive would.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "installer/installer.h"
#include "platform/linux/linux_machine.h"
#include "platform/program.h"

extern const bool platform::kProgramReadsArgument = false;
extern const platform::ProgramInfo platform::kProgramInfo{.version = "Rassemblix (lent)\n", .help = "\n"};

namespace {

[[noreturn]] void SlowInstaller(platform::Machine& pc, std::string_view) {
  char op[8] = {}, name[256] = {};
  int millis = 0, failures = 0, fast = 0;
  if (const char* rule = std::getenv("TRONSEK_TEST_SLOW")) {
    std::sscanf(rule, "%7s %255s %d %d %d", op, name, &millis, &failures, &fast);
  }
  const platform::DosOp slowOp = op[0] == 'r' ? platform::DosOp::kRead : platform::DosOp::kOpen;
  const std::string suffix = std::string("/") + name;
  platform::HostDos(pc).faultHook = [=](platform::DosOp called, const std::string& hostPath) mutable {
    bool match = called == slowOp && hostPath.size() >= suffix.size() &&
                 hostPath.compare(hostPath.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (match && fast > 0) {
      --fast;
      return platform::FaultResult{};
    }
    if (match && failures > 0) {
      --failures;
      return platform::FaultResult{161, {}};
    }
    if (match) ::usleep(static_cast<useconds_t>(millis) * 1000u);
    return platform::FaultResult{};
  };
  installer::Run(pc);
}

}  // namespace

int main(int argc, char** argv) { return platform::RunProgram(argc, argv, SlowInstaller); }
