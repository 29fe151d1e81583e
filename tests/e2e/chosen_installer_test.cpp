// TRONSEK_INSTALLER: the installer the splitter puts on the first floppy when the user names one
// (the DOS installer for a DOS PC). It goes there as install.exe, in place of the one beside the
// splitter, and the floppy count of the information screen is made with its own size.
#include <gtest/gtest.h>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

constexpr std::size_t kFloppy = 1457664;
constexpr std::size_t kScript = 87;

TEST(ChosenInstaller, TheNamedInstallerGoesOnTheFirstFloppyAndCountsInTheEstimate) {
  Sandbox sandbox;
  const std::size_t besideSize = FileSize(sandbox.installer);
  // One byte short of two floppies with the installer beside the splitter, so one more floppy
  // with the chosen, larger one.
  const std::string source = PatternBytes(2 * kFloppy - kScript - besideSize - 1, 21);
  WriteHostFile(sandbox.data + "/big.bin", source);
  const std::string chosen = PatternBytes(besideSize + 5000, 22);
  WriteHostFile(sandbox.scratch + "/INSTALL.EXE", chosen);

  struct Case {
    const char* what;
    std::string variable;
    std::string announced;
    std::string onFloppy;
  };
  const std::vector<Case> cases = {
      {"none named: the one beside the splitter", "", "Disquettes nécessaires : 2 disquettes", ReadHostFile(sandbox.installer)},
      {"a host path, over the one beside the splitter", sandbox.scratch + "/INSTALL.EXE", "Disquettes nécessaires : 3 disquettes", chosen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> environment = sandbox.Environment({"TRONSEK_INSTALLER=" + c.variable});
    ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, environment, sandbox.scratch);
    std::string failure;
    ASSERT_TRUE(Drive(run, {{c.announced, "Essai\r"}, {"Ces informations sont-elles exactes ?", "\x1b"}}, failure)) << failure;
    EXPECT_EQ(run.Wait(), 0) << run.Output();
  }

  // The whole cut with the chosen one: it is the first floppy's install.exe, byte for byte.
  ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools,
                 sandbox.Environment({"TRONSEK_INSTALLER=" + sandbox.scratch + "/INSTALL.EXE"}), sandbox.scratch);
  std::vector<Step> steps = SplitterToFirstFloppy();
  for (int n = 2; n <= 3; ++n) steps.push_back({"Veuillez insérer la disquette n°" + std::to_string(n), std::string(kF12) + "\r"});
  std::string failure;
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  ASSERT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(ReadHostFile(sandbox.box + "/disk001/install.exe") == chosen) << "the first floppy does not hold the chosen installer";
  EXPECT_TRUE(ReadHostFile(sandbox.box + "/disk001/big.000") + ReadHostFile(sandbox.box + "/disk002/big.001") +
                  ReadHostFile(sandbox.box + "/disk003/big.002") ==
              source);

  // A name that leads nowhere is a missing installer, reported before anything is written.
  ProgramRun missing(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools,
                     sandbox.Environment({"TRONSEK_INSTALLER=" + sandbox.scratch + "/absent.exe"}), sandbox.scratch);
  missing.CloseInput();
  EXPECT_EQ(missing.Wait(), 1);
  EXPECT_TRUE(Holds(missing.Output(), "Programme d'installation introuvable.")) << missing.Output();
}

}  // namespace
}  // namespace e2e
