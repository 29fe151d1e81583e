// One drive, one destination, one program at a time: two programs started together on one
// floppy drive (a box of folders or of images, an image file, a folder as A:) never both go on,
// whichever starts first; two installers never share a destination; and the success screen
// never shows over a file that is not the one the run wrote. A killed holder leaves nothing held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

constexpr char kNamePrompt[] = "Entrez le nom de l'installation";

struct DriveKind {
  const char* what;
  std::string (*prepare)(Sandbox& sandbox, std::vector<std::string>& environment);  // the medium, as named
  char letter = 'A';  // the drive both programs share; for B:, each has a box of its own as A:
  // Made while both programs wait at their first question, for a medium not there at start.
  bool (*bringIn)(const std::string& medium) = nullptr;
};

std::string Mkfs() { return ::access("/usr/sbin/mkfs.fat", X_OK) == 0 ? "/usr/sbin/mkfs.fat" : "mkfs.fat"; }

const DriveKind kDriveKinds[] = {
    {"a box of folders", [](Sandbox& sandbox, std::vector<std::string>&) { return sandbox.box; }},
    {"a box of images",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       environment.push_back("TRONSEK_FLOPPIES_FORMAT=img");
       return sandbox.box;
     }},
    {"an image file",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       const std::string image = sandbox.At("floppy.img");
       if (RunCommand({Mkfs(), "-C", image, "1440"}).status != 0) return std::string();
       environment.push_back("TRONSEK_DRIVE_A=" + image);
       return image;
     }},
    {"a folder",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       const std::string folder = sandbox.At("floppy");
       fs::create_directories(folder);
       environment.push_back("TRONSEK_DRIVE_A=" + folder);
       return folder;
     }},
    {"a folder as B:",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       const std::string folder = sandbox.At("floppy-b");
       fs::create_directories(folder);
       environment.push_back("TRONSEK_DRIVE_B=" + folder);
       return folder;
     },
     'B'},
    {"an image file not there at start",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       const std::string image = sandbox.At("later.img");
       environment.push_back("TRONSEK_DRIVE_A=" + image);
       return image;
     },
     'A', [](const std::string& image) { return RunCommand({Mkfs(), "-C", image, "1440"}).status == 0; }},
    // A folder's lock is not on the folder (see below): it holds whether or not the folder is there.
    {"a folder not there at start",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       const std::string folder = sandbox.At("later");
       environment.push_back("TRONSEK_DRIVE_A=" + folder);
       return folder;
     }},
};

// Both splitters are started before either is looked at; each either waits at its first question
// or has ended. Exactly one of them must be waiting, whatever order the system ran them in: the
// other one was refused before it wrote anything. A medium not there at start is brought in
// while both wait there: the first key either takes finds it, and the other one ends with the
// same line under its screen, before anything is written to it. The one waiting is then
// killed, and the next round's programs find the drive free.
TEST(SharedDrive, OfTwoProgramsStartedTogetherOnOneDriveOneIsRefusedEveryTime) {
  for (const DriveKind& kind : kDriveKinds) {
    SCOPED_TRACE(kind.what);
    Sandbox sandbox;
    std::vector<std::string> extra;
    const std::string medium = kind.prepare(sandbox, extra);
    if (medium.empty()) continue;  // no mkfs.fat (scripts/setup-deps installs it): no image to share
    if (kind.bringIn != nullptr && !kind.bringIn(medium)) continue;  // the same
    WriteHostFile(sandbox.data + "/big.bin", PatternBytes(2 * 1000 * 1000, 1));
    const std::string refusal = std::string("tronsek: le lecteur ") + kind.letter + ": sert déjà à un autre programme\n";
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      if (kind.bringIn != nullptr) fs::remove_all(medium);
      // (With B: shared, each program's own A: may be made: only B: is looked at.)
      const std::string looked = kind.letter == 'B' ? medium : sandbox.root;
      const Listing before = ListTree(looked);
      std::unique_ptr<ProgramRun> runs[2];
      for (int i = 0; i < 2; ++i) {
        std::vector<std::string> own = extra;
        if (kind.letter == 'B') own.push_back("TRONSEK_FLOPPIES=" + sandbox.At("box" + std::to_string(i)));
        runs[i] = std::make_unique<ProgramRun>(TRONSEK_BIN, std::vector<std::string>{sandbox.data + "/big.bin"}, sandbox.tools,
                                               sandbox.Environment(own), sandbox.scratch);
      }
      bool waiting[2] = {runs[0]->WaitForScreen(kNamePrompt), runs[1]->WaitForScreen(kNamePrompt)};
      std::string brought;
      if (kind.bringIn != nullptr) {
        ASSERT_TRUE(waiting[0] && waiting[1]) << "a medium not there yet refused a program:\n" << runs[0]->Output() << runs[1]->Output();
        ASSERT_TRUE(kind.bringIn(medium));
        brought = fs::is_regular_file(medium) ? ReadHostFile(medium) : "";
        for (auto& run : runs) run->Type("Essai\r");
        for (int i = 0; i < 2; ++i) waiting[i] = runs[i]->WaitForScreen("Ces informations sont-elles exactes ?");
      }
      ASSERT_NE(waiting[0], waiting[1]) << runs[0]->Output() << runs[1]->Output();
      ProgramRun& refused = *runs[waiting[0] ? 1 : 0];
      ProgramRun& holder = *runs[waiting[0] ? 0 : 1];
      EXPECT_EQ(refused.Wait(), 1);
      if (kind.bringIn == nullptr) {
        EXPECT_EQ(refused.Output(), refusal);
      } else {  // under its final screen
        const std::string output = refused.Output();
        EXPECT_TRUE(output.size() >= refusal.size() && output.compare(output.size() - refusal.size(), refusal.size(), refusal) == 0) << output;
        if (fs::is_regular_file(medium)) {
          EXPECT_TRUE(ReadHostFile(medium) == brought) << "the image was written to";
        } else {
          EXPECT_TRUE(fs::is_empty(medium)) << "the folder was written to";
        }
      }
      // The first run of all makes the box's first floppy; after it, a question asked writes nothing.
      if (round > 0 && kind.bringIn == nullptr) {
        EXPECT_EQ(ListingChanges(before, ListTree(looked)), "");
      }
      holder.Kill(SIGKILL);
      EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
    }
  }
  // After a killed holder, a whole cut goes through on that drive.
  Sandbox sandbox;
  const std::string source = PatternBytes(2 * 1000 * 1000, 2);
  {
    WriteHostFile(sandbox.data + "/other.bin", source);
    ProgramRun holder(TRONSEK_BIN, {sandbox.data + "/other.bin"}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
    ASSERT_TRUE(holder.WaitForScreen(kNamePrompt)) << holder.Output();
    holder.Kill(SIGKILL);
    ASSERT_EQ(holder.Wait(), 128 + SIGKILL);
  }
  std::string failure;
  ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  EXPECT_TRUE(ReadHostFile(sandbox.box + "/disk001/big.000") + ReadHostFile(sandbox.box + "/disk002/big.001") == source);
}

// A folder drive's lock is one empty file in the lock folder named (made when it is not there):
// a machine without /run/lock, or a test, keeps them where it wants.
TEST(SharedDrive, AFolderDrivesLockLiesInTheLockFolderNamed) {
  Sandbox sandbox;
  const std::string folder = sandbox.At("floppy");
  const std::string locks = sandbox.scratch + "/verrous/neufs";
  fs::create_directories(folder);
  WriteHostFile(sandbox.data + "/big.bin", PatternBytes(2 * 1000 * 1000, 5));
  const std::vector<std::string> environment = sandbox.Environment({"TRONSEK_DRIVE_A=" + folder, "TRONSEK_LOCKS=" + locks});
  ProgramRun holder(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, environment, sandbox.scratch);
  ASSERT_TRUE(holder.WaitForScreen(kNamePrompt)) << holder.Output();
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(locks)) {
    const std::string name = entry.path().filename();
    made.push_back(name);
    EXPECT_TRUE(name.rfind("tronsek-", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0) << name;
    EXPECT_EQ(fs::file_size(entry.path()), 0u) << name;
  }
  EXPECT_EQ(made.size(), 1u);
  ProgramRun second(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, environment, sandbox.scratch);
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(second.Output(), "tronsek: le lecteur A: sert déjà à un autre programme\n");
  holder.Kill(SIGKILL);
  EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
}

// A floppy mounted on the folder mapped as A: is swapped at the prompt for the next one, as the
// manual says: the lock of the drive does not keep it busy, and it still keeps a second program
// out. Mounting needs root.
TEST(SharedDrive, AFloppyMountedOnADriveFolderIsSwappedAtThePromptWhileTheDriveStaysLocked) {
  Sandbox sandbox;
  const std::string folder = sandbox.At("floppy");
  fs::create_directories(folder);
  if (!sandbox.Mount({"-t", "tmpfs", "-o", "size=1440k"}, "tmpfs", folder)) GTEST_SKIP() << "mounting is not permitted here";
  const std::string source = PatternBytes(2 * 1000 * 1000, 3);
  WriteHostFile(sandbox.data + "/big.bin", source);
  const std::vector<std::string> environment = sandbox.Environment({"TRONSEK_DRIVE_A=" + folder});
  ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, environment, sandbox.scratch);
  std::vector<Step> steps = SplitterToFirstFloppy();
  steps.push_back({"Veuillez insérer la disquette n°2", ""});
  std::string failure;
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  const std::string first = ReadHostFile(folder + "/big.000");
  CommandResult out = RunCommand({"umount", folder});
  ASSERT_EQ(out.status, 0) << "the first floppy could not be taken out:\n" << out.output;
  ASSERT_TRUE(sandbox.Mount({"-t", "tmpfs", "-o", "size=1440k"}, "tmpfs", folder));
  ProgramRun second(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, environment, sandbox.scratch);
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(second.Output(), "tronsek: le lecteur A: sert déjà à un autre programme\n");
  run.Type("\r");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(first + ReadHostFile(folder + "/big.001") == source) << "the slices do not make the file";
}

// A set cut onto the box, and a copy of it in a second box: one installer each.
class SharedDestination : public testing::Test {
 protected:
  void SetUp() override {
    std::string failure;
    ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
    fs::copy(sandbox.box, otherBox, fs::copy_options::recursive);
  }
  std::unique_ptr<ProgramRun> Installer(const std::string& box, const std::string& destination) {
    auto run = std::make_unique<ProgramRun>(box + "/disk001/install.exe", std::vector<std::string>{}, box + "/disk001",
                                            sandbox.Environment({"TRONSEK_FLOPPIES=" + box}), sandbox.scratch);
    std::string failure;
    EXPECT_TRUE(Drive(*run, {{"Entrez le répertoire destination", destination + "\r"}}, failure)) << failure;
    return run;
  }

  Sandbox sandbox;
  const std::string source = PatternBytes(3 * 1024 * 1024, 4);
  const std::string otherBox = sandbox.At("box2");
};

TEST_F(SharedDestination, ASecondInstallerIsRefusedBeforeItTouchesTheFileOrTheRecord) {
  std::unique_ptr<ProgramRun> first = Installer(sandbox.box, "C:\\dest\\");
  ASSERT_TRUE(first->WaitForScreen("Insérez le disquette numéro 2")) << first->LastScreen();
  const Listing before = ListTree(sandbox.driveC + "/dest");
  std::unique_ptr<ProgramRun> second = Installer(otherBox, "C:\\DEST");
  EXPECT_EQ(second->Wait(), 1);
  EXPECT_TRUE(Holds(second->Output(), "└> Une autre installation utilise ce répertoire.")) << second->Output();
  EXPECT_EQ(ListingChanges(before, ListTree(sandbox.driveC + "/dest")), "");
  std::string failure;
  first->Type(std::string(kF12) + "\r");
  ASSERT_TRUE(Drive(*first, {{"Insérez le disquette numéro 3", std::string(kF12) + "\r"}, {"--- Enfoncez une touche pour quitter ---", "\r"}}, failure))
      << failure;
  EXPECT_EQ(first->Wait(), 0) << first->Output();
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/dest/big.bin") == source);

  // The holder killed while it waits: the next installer into that folder goes on to the end.
  std::unique_ptr<ProgramRun> killed = Installer(sandbox.box, "C:\\encore\\");
  ASSERT_TRUE(killed->WaitForScreen("Insérez le disquette numéro 2")) << killed->LastScreen();
  killed->Kill(SIGKILL);
  ASSERT_EQ(killed->Wait(), 128 + SIGKILL);
  std::unique_ptr<ProgramRun> next = Installer(otherBox, "C:\\encore\\");
  std::vector<Step> steps = {{"Enfoncez une touche pour le remplacer", "\r"}};
  for (const Step& step : JoinFloppiesTwoAndThree()) steps.push_back(step);
  ASSERT_TRUE(Drive(*next, steps, failure)) << failure;
  EXPECT_EQ(next->Wait(), 0) << next->Output();
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/encore/big.bin") == source);
}

// Another program takes the name of the file being rebuilt while the installer waits for its
// last floppy: the run that goes on says so and leaves that program's file as it is.
TEST_F(SharedDestination, TheSuccessScreenShowsOnlyOverTheFileTheRunWrote) {
  struct Taken {
    const char* what;
    bool replaced;  // another file under the name, or none at all
  };
  for (const Taken& c : {Taken{"another file under its name", true}, Taken{"the file deleted", false}}) {
    SCOPED_TRACE(c.what);
    const std::string destination = sandbox.driveC + "/" + (c.replaced ? "remplace" : "efface");
    std::unique_ptr<ProgramRun> run = Installer(sandbox.box, c.replaced ? "C:\\remplace" : "C:\\efface");
    std::string failure;
    ASSERT_TRUE(Drive(*run, {{"Insérez le disquette numéro 2", std::string(kF12) + "\r"}}, failure)) << failure;
    ASSERT_TRUE(run->WaitForScreen("Insérez le disquette numéro 3")) << run->LastScreen();
    fs::remove(destination + "/big.bin");
    if (c.replaced) WriteHostFile(destination + "/big.bin", "another program's file");
    run->Type(std::string(kF12) + "\r");
    EXPECT_EQ(run->Wait(), 1);
    const std::string output = run->Output();
    EXPECT_FALSE(Holds(output, "Installation réussie")) << output;
    EXPECT_TRUE(Holds(output, "Erreur lors de la création du fichier complet")) << output;
    EXPECT_TRUE(Holds(output, "└> Fichier remplacé par un autre programme.")) << output;
    EXPECT_EQ(ReadHostFile(destination + "/big.bin"), c.replaced ? "another program's file" : "");
    EXPECT_EQ(fs::exists(destination + "/big.bin"), c.replaced);
  }
}

}  // namespace
}  // namespace e2e
