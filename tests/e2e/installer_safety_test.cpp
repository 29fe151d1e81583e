// The real installer where the system itself is involved: a kill on the success screen of a
// resumed run, links planted where the programs write their own files, closed standard streams
// and a process out of file handles.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kDestinationLine = "C:\\dest\\\r";

class InstallerSafety : public testing::Test {
 protected:
  Sandbox sandbox;
  std::string source = PatternBytes(3 * 1024 * 1024, 11);
  std::string floppy1 = sandbox.box + "/disk001";
  std::string dest = sandbox.driveC + "/dest";

  void SetUp() override {
    std::string failure;
    ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  }
  std::unique_ptr<ProgramRun> Installer(const std::string& from, const std::vector<std::string>& extra = {}) {
    return std::make_unique<ProgramRun>(from + "/install.exe", std::vector<std::string>{}, from,
                                        sandbox.Environment(extra), sandbox.scratch);
  }
  // The first run stops at the prompt for floppy 2 and saves: a record and the installer in dest.
  void StopWithRecord() {
    auto run = Installer(floppy1);
    std::string failure;
    ASSERT_TRUE(Drive(*run, {{"Entrez le répertoire destination", kDestinationLine}, {"Insérez le disquette numéro 2", "\x1b"},
                             {"Voulez-vous reprendre l'installation plus tard", "O"}},
                      failure))
        << failure;
    ASSERT_EQ(run->Wait(), 0) << run->Output();
    ASSERT_TRUE(fs::exists(dest + "/crash.crh"));
  }
};

// Closing the terminal on the success screen of a resumed run: the record is already gone, so the
// next run finds a complete file, asks about it, and keeps it.
TEST_F(InstallerSafety, KilledOnTheSuccessScreenOfAResumedRunTheFileIsKept) {
  StopWithRecord();
  {
    auto run = Installer(dest);
    std::string failure;
    ASSERT_TRUE(Drive(*run, {{"Insérez le disquette numéro 2", std::string(kF12) + "\r"},
                             {"Insérez le disquette numéro 3", std::string(kF12) + "\r"},
                             {"--- Enfoncez une touche pour quitter ---", ""}},
                      failure))
        << failure;
    run->Kill(SIGKILL);
    run->Wait();
  }
  EXPECT_FALSE(fs::exists(dest + "/crash.crh"));
  EXPECT_TRUE(ReadHostFile(dest + "/big.bin") == source);
  auto again = Installer(floppy1);
  std::string failure;
  ASSERT_TRUE(Drive(*again, {{"Entrez le répertoire destination", kDestinationLine},
                             {"Sa taille est identique à celle du fichier devant être installé.", "\r"}},
                    failure))
      << failure;
  EXPECT_EQ(again->Wait(), 0);
  EXPECT_TRUE(ReadHostFile(dest + "/big.bin") == source);
}

// A crash.crh in the destination that is a link to a user's file, and the floppy box's state file
// replaced by a link: neither target is ever written.
TEST_F(InstallerSafety, LinksAreNeverWrittenThrough) {
  fs::create_directories(dest);
  const std::string mine = PatternBytes(1000, 3);
  WriteHostFile(sandbox.driveC + "/mine", mine);
  WriteHostFile(sandbox.driveC + "/other", mine);
  fs::create_symlink(sandbox.driveC + "/mine", dest + "/crash.crh");
  fs::remove(sandbox.box + "/in-drive");
  fs::create_symlink(sandbox.driveC + "/other", sandbox.box + "/in-drive");
  auto run = Installer(floppy1);
  std::string failure;
  ASSERT_TRUE(Drive(*run, {{"Entrez le répertoire destination", kDestinationLine},
                           {"Insérez le disquette numéro 2", std::string(kF12) + "\x1b"},
                           {"Voulez-vous reprendre l'installation plus tard", "O"}},
                    failure))
      << failure;
  EXPECT_EQ(run->Wait(), 1);
  const std::string output = run->Output();
  EXPECT_TRUE(Holds(output, "Erreur lors de création de la sauvegarde d'installation (fichier 'crash.crh') :")) << output;
  EXPECT_TRUE(Holds(output, "└> Accès refusé (protection contre écriture, par exemple).")) << output;
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/mine") == mine);
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/other") == mine);
  EXPECT_TRUE(fs::is_symlink(dest + "/crash.crh"));
  EXPECT_TRUE(fs::is_symlink(sandbox.box + "/in-drive"));
}

// Started with a standard stream closed: no file the programs open may take its number. With
// output closed the rebuilt file would get the final screen appended; with input closed, the
// file to cut would be read as keys.
TEST_F(InstallerSafety, ClosedStandardStreamsAreNeverTakenByAFile) {
  const std::string keys = sandbox.scratch + "/keys";
  WriteHostFile(keys, kDestinationLine + std::string("\0", 1) + kF12 + "\r" + std::string("\0", 1) + kF12 + "\r" +
                          std::string("\0", 1) + "\r");
  std::vector<std::string> command = {"env", "-i"};
  for (const std::string& entry : sandbox.Environment()) command.push_back(entry);
  std::vector<std::string> install = command;
  install.insert(install.end(), {"sh", "-c", "cd \"$0\" && exec ./install.exe <\"$1\" >&-", floppy1, keys});
  CommandResult installed = RunCommand(install);
  EXPECT_EQ(installed.status, 0) << installed.output;
  EXPECT_TRUE(ReadHostFile(dest + "/big.bin") == source) << "the rebuilt file is not the original";

  WriteHostFile(sandbox.data + "/other.bin", PatternBytes(2 * 1000 * 1000, 4));
  const Listing before = ListTree(sandbox.root);
  std::vector<std::string> cut = command;
  cut.insert(cut.end(), {"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\" <&-", sandbox.tools, TRONSEK_BIN,
                         sandbox.data + "/other.bin"});
  CommandResult refused = RunCommand(cut);
  EXPECT_EQ(refused.status, 255) << "the first key wait finds no input: " << refused.output;
  EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"box/in-drive"}), "");
}

// Out of file handles, the probe at a floppy prompt fails for another reason than a missing
// floppy: it is reported, instead of the prompt coming back for ever. The limit is lowered while
// the installer waits for floppy 2, to the lowest free descriptor it has then.
TEST_F(InstallerSafety, OutOfFileHandlesAFloppyPromptReportsIt) {
  auto run = Installer(floppy1);
  std::string failure;
  ASSERT_TRUE(Drive(*run, {{"Entrez le répertoire destination", kDestinationLine}, {"Insérez le disquette numéro 2", ""}},
                    failure))
      << failure;
  const std::string fds = "/proc/" + std::to_string(run->pid()) + "/fd/";
  int lowestFree = 0;
  while (fs::exists(fs::symlink_status(fds + std::to_string(lowestFree)))) ++lowestFree;
  const std::string limit = "--nofile=" + std::to_string(lowestFree) + ":" + std::to_string(lowestFree);
  CommandResult set = RunCommand({"prlimit", "--pid", std::to_string(run->pid()), limit});
  ASSERT_EQ(set.status, 0) << set.output;
  // Typed blind: with every handle taken the trace cannot be written either.
  run->Type(std::string(kF12) + " " + std::string("\0", 1) + " " + std::string("\0", 1) + " ");
  run->CloseInput();
  EXPECT_EQ(run->Wait(), 1) << run->Output();
  EXPECT_TRUE(Holds(run->Output(), "Erreur lors de lecture de la disquette (fichier 'A:\\big.001') :")) << run->Output();
  EXPECT_TRUE(Holds(run->Output(), "└> Erreur inconnue (=4).")) << run->Output();
  EXPECT_TRUE(source.compare(0, FileSize(dest + "/big.bin"), ReadHostFile(dest + "/big.bin")) == 0);
}

}  // namespace
}  // namespace e2e
