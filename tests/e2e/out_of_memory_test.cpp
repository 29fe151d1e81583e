// Both programs in a process whose address space is nearly spent (`prlimit --as`, as `ulimit -v`
// sets it): the copy buffer cannot be had, and each ends with its French memory report, exit 1,
// having created nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Enough to start a program, never enough for its copy buffer as well.
const std::string kAddressSpace = "--as=" + std::to_string(7000 * 1024);
const char kShortOfMemory[] = "└> Mémoire insuffisante : 0 octets libre contre les 2048 nécessaires.";

TEST(OutOfMemory, EachProgramGivesItsMemoryReportAndLeavesNothing) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a sanitized program cannot start in a small address space";
#endif
  Sandbox sandbox;
  std::string failure;
  const std::string source = PatternBytes(2 * 1024 * 1024, 31);
  ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  const std::string floppy1 = sandbox.box + "/disk001";
  const std::string report = "Erreur lors de l'allocation du tampon mémoire de copie";
  {
    const Listing before = ListTree(sandbox.root);
    ProgramRun run("/usr/bin/prlimit", {kAddressSpace, TRONSEK_BIN, sandbox.data + "/big.bin"}, sandbox.tools,
                   sandbox.Environment(), sandbox.scratch);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 1);
    const std::string output = run.Output();
    EXPECT_TRUE(Holds(output, report)) << output;
    EXPECT_TRUE(Holds(output, kShortOfMemory)) << output;
    EXPECT_FALSE(Holds(output, "erreur interne")) << output;
    EXPECT_EQ(ListingChanges(before, ListTree(sandbox.root)), "");
  }
  const Listing before = ListTree(sandbox.root);
  ProgramRun run("/usr/bin/prlimit", {kAddressSpace, floppy1 + "/install.exe"}, floppy1, sandbox.Environment(),
                 sandbox.scratch);
  ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "C:\\dest\\\r"}}, failure)) << failure;
  EXPECT_EQ(run.Wait(), 1);
  const std::string output = run.Output();
  EXPECT_TRUE(Holds(output, report)) << output;
  EXPECT_TRUE(Holds(output, kShortOfMemory)) << output;
  EXPECT_FALSE(Holds(output, "erreur interne")) << output;
  EXPECT_FALSE(fs::exists(sandbox.driveC + "/dest/big.bin")) << ListingChanges(before, ListTree(sandbox.root));
}

}  // namespace
}  // namespace e2e
