// The bench and the toolchain under it: a freestanding 16-bit program of ours runs in DOSBox,
// reaches text memory and the DOS file services, sees its redirected input and output as
// files, and its exit code comes back through the batch ladder, for every code a program gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/dosbox.h"
#include "e2e/sandbox.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;

TEST(DosBench, ProbeRunsWithRedirectedInputAndOutputAndGivesItsExitCode) {
  e2e::Sandbox sandbox;
  fs::copy_file(DosProgram("PROBE.COM"), sandbox.tools + "/PROBE.COM");
  Bench bench(sandbox.driveC);
  const std::string keys("O\x00\x86\xff\r", 5);
  const std::vector<Command> commands = {
      {"C:\\OUTILS", "PROBE.COM 0", keys},
      {"C:\\OUTILS", "PROBE.COM 1", ""},
      {"C:\\OUTILS", "PROBE.COM 42", keys},
      {"C:\\OUTILS", "PROBE.COM 255", keys},
  };
  std::string log;
  auto results = bench.Run({}, commands, log);
  ASSERT_EQ(results.size(), commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i].line);
    std::size_t count = commands[i].keys.size();
    EXPECT_EQ(results[i].output, "text=ok runtime=ok stdin=file stdout=file read=" + std::to_string(count) + " copy=ok\r\n") << log;
  }
  EXPECT_EQ(results[0].exitCode, 0);
  EXPECT_EQ(results[1].exitCode, 1);
  EXPECT_EQ(results[2].exitCode, 42);
  EXPECT_EQ(results[3].exitCode, 255);
  EXPECT_EQ(e2e::ReadHostFile(sandbox.tools + "/PROBE.OUT"), keys) << "the last run's copy of its input, byte for byte";
}

}  // namespace
}  // namespace dosbox
