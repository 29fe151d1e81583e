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

// What the user sees is what the program drew: its final screen, written to standard output
// from the program's own copy of text memory, is also what text memory at B800h shows once it
// has ended (read there by the probe, run next in the same session).
TEST(DosBench, TextMemoryShowsTheFinalScreenOfAProgram) {
  e2e::Sandbox sandbox;
  fs::copy_file(DosProgram("PROBE.COM"), sandbox.tools + "/PROBE.COM");
  fs::copy_file(DosProgram("TRONSEK.EXE"), sandbox.tools + "/TRONSEK.EXE");
  fs::remove(sandbox.tools + "/install.exe");  // the splitter's fatal report, in colour on the screen
  Bench bench(sandbox.driveC);
  std::string log;
  auto results = bench.Run({}, {{"C:\\OUTILS", "TRONSEK.EXE", ""}, {"C:\\OUTILS", "PROBE.COM SCREEN", ""}}, log);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].exitCode, 1) << log;
  EXPECT_TRUE(e2e::Holds(ScreenAsUtf8(results[0].output), "Programme d'installation introuvable")) << results[0].output;
  EXPECT_EQ(ScreenAsUtf8(results[1].output), ScreenAsUtf8(results[0].output));
}

}  // namespace
}  // namespace dosbox
