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

// What DOS finds at a program's end, when it closes what the program left open: the PSP the
// program started with, its own table of 20 handles, every handle one that DOS knows, none on
// the file of another, no close that DOS refused. Ends that leave files open: a fatal report,
// the end of the key script at a floppy prompt (the file to cut open).
TEST(DosBench, ProgramsEndWithTheirPspAndHandleTableAsDosGaveThem) {
  e2e::Sandbox sandbox;
  fs::copy_file(DosProgram("PROBE.COM"), sandbox.tools + "/PROBE.COM");
  fs::copy_file(DosProgram("TRONSEK.EXE"), sandbox.tools + "/TRONSEK.EXE");
  const std::string work = sandbox.driveC + "/TRAVAIL";
  fs::create_directories(work);
  fs::copy_file(DosProgram("TRONSEK.EXE"), work + "/TRONSEK.EXE");
  fs::copy_file(DosProgram("INSTALL.EXE"), work + "/INSTALL.EXE");
  e2e::WriteHostFile(sandbox.data + "/BIG.BIN", e2e::PatternBytes(1500000, 4));
  fs::remove(sandbox.tools + "/install.exe");  // the fatal report: no installer beside the splitter
  Bench bench(sandbox.driveC);
  std::string log;
  const std::vector<Command> commands = {
      {"C:\\OUTILS", "PROBE.COM WATCH C:\\OUTILS\\TRONSEK.EXE", ""},
      {"C:\\TRAVAIL", "C:\\OUTILS\\PROBE.COM WATCH C:\\TRAVAIL\\TRONSEK.EXE C:\\DONNEES\\BIG.BIN", std::string("Essai\r\r\0\r\0\r\0", 11)},
  };
  auto results = bench.Run({}, commands, log);
  ASSERT_EQ(results.size(), commands.size());
  EXPECT_EQ(results[0].exitCode, 1) << log;
  EXPECT_EQ(results[1].exitCode, 255) << log;
  EXPECT_EQ(e2e::ReadHostFile(sandbox.driveC + "/WATCH.TXT"),
            "exit=1 psp=kept table=own open=none dead=no shared=no badclose=0\r\n"
            "exit=255 psp=kept table=own open=5 dead=no shared=no badclose=0\r\n")
      << results[1].output;
}

}  // namespace
}  // namespace dosbox
