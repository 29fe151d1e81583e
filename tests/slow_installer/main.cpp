// The installer on a slow floppy, for the tests of what the screen shows while a call waits:
// TRONSEK_TEST_SLOW="<open|read> <end of a host path> <gate> [<failures> [<fast>]]". The first
// <fast> opens or reads of that file are left alone; the <failures> after them fail with a read
// fault (161); the next one waits inside the DOS service, as a slow drive would, until the test
// lets it go: <gate> is a fifo, which the call opens for reading (a test that opens it for
// writing without waiting succeeds only then, so it knows the call is held) and reads until
// the test closes it. Later calls are left alone.
#include <fcntl.h>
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

// Held until every writer of the fifo has closed it.
void WaitAtGate(const std::string& gate) {
  const int fd = ::open(gate.c_str(), O_RDONLY);
  if (fd < 0) return;
  char byte;
  while (::read(fd, &byte, 1) > 0) {
  }
  ::close(fd);
}

[[noreturn]] void SlowInstaller(platform::Machine& pc, std::string_view) {
  char op[8] = {}, name[256] = {}, gate[4096] = {};
  int failures = 0, fast = 0;
  if (const char* rule = std::getenv("TRONSEK_TEST_SLOW")) {
    std::sscanf(rule, "%7s %255s %4095s %d %d", op, name, gate, &failures, &fast);
  }
  const platform::DosOp slowOp = op[0] == 'r' ? platform::DosOp::kRead : platform::DosOp::kOpen;
  const std::string suffix = std::string("/") + name;
  bool held = false;
  platform::HostDos(pc).faultHook = [=, gate = std::string(gate)](platform::DosOp called,
                                                                  const std::string& hostPath) mutable {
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
    if (match && !held) {
      held = true;
      WaitAtGate(gate);
    }
    return platform::FaultResult{};
  };
  installer::Run(pc);
}

}  // namespace

int main(int argc, char** argv) { return platform::RunProgram(argc, argv, SlowInstaller); }

const platform::DosParts platform::kProgramParts{};  // the installer's: none
