// A floppy reached by another name than its letter is still a floppy: a folder of the box typed
// as a C: or D: path, a folder mapped as A: reached from another drive, the image that is A:
// under its own name. The installer never takes one for its destination (nor the image for the
// file it rebuilds), and the splitter never cuts a file that lies on one; both refuse before
// anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

std::string Mkfs() { return ::access("/usr/sbin/mkfs.fat", X_OK) == 0 ? "/usr/sbin/mkfs.fat" : "mkfs.fat"; }

// The box's own state may change (the installer puts the floppy it starts on in the drive).
std::string ChangesBesideTheDrive(const Listing& before, const Sandbox& sandbox) {
  return ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"box/in-drive"});
}

struct Destination {
  const char* what;
  const char* typed;
  bool floppyAsFolder = false;  // A: is the folder root/floppy holding the set, not the box
};

TEST(FloppyByOtherNames, NoFloppyIsTheInstallersDestination) {
  Sandbox sandbox;
  std::string failure;
  ASSERT_TRUE(CutOntoBox(sandbox, PatternBytes(3 * 1024 * 1024, 6), failure)) << failure;
  fs::create_symlink("../box", sandbox.driveC + "/boite");
  fs::copy(sandbox.box + "/disk001", sandbox.At("floppy"), fs::copy_options::recursive);
  const std::vector<Destination> cases = {
      {"floppy 1 by its D: path", "D:\\box\\disk001\\"},
      {"floppy 1 by its D: path in other letters", "d:\\BOX\\DISK001"},
      {"a folder to make on a floppy not in the drive", "D:\\box\\disk002\\neuf\\"},
      {"the box itself", "D:\\box"},
      {"floppy 1 through a link", "D:\\c\\boite\\disk001\\"},
      {"a folder to make inside the folder that is A:", "D:\\floppy\\neuf\\", true},
  };
  for (const Destination& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string floppy = c.floppyAsFolder ? sandbox.At("floppy") : sandbox.box + "/disk001";
    std::vector<std::string> environment = {"TRONSEK_DRIVE_D=" + sandbox.root};
    if (c.floppyAsFolder) environment.push_back("TRONSEK_DRIVE_A=" + floppy);
    const Listing before = ListTree(sandbox.root);
    ProgramRun run(floppy + "/install.exe", {}, floppy, sandbox.Environment(environment), sandbox.scratch);
    ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", std::string(c.typed) + "\r"}}, failure)) << failure;
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_TRUE(Holds(run.Output(), "└> Une disquette ne peut pas être la destination.")) << run.Output();
    EXPECT_EQ(ChangesBesideTheDrive(before, sandbox), "");
  }
}

// A set whose file is named floppy.img, its first floppy an image kept in C:\dest as
// floppy.img and mapped as A:: rebuilt in C:\dest, the file would be that image.
TEST(FloppyByOtherNames, TheImageThatIsDriveAIsNeverTheFileRebuilt) {
  Sandbox sandbox;
  WriteHostFile(sandbox.data + "/floppy.img", PatternBytes(2 * 1000 * 1000, 7));
  ProgramRun cut(TRONSEK_BIN, {sandbox.data + "/floppy.img"}, sandbox.tools, sandbox.Environment({"TRONSEK_FLOPPIES_FORMAT=img"}),
                 sandbox.scratch);
  std::string failure;
  std::vector<Step> steps = SplitterToFirstFloppy();
  steps.push_back({"Veuillez insérer la disquette n°2", std::string(kF12) + "\r"});
  ASSERT_TRUE(Drive(cut, steps, failure)) << failure;
  ASSERT_EQ(cut.Wait(), 0) << cut.Output();
  const std::string image = sandbox.driveC + "/dest/floppy.img";
  fs::create_directories(sandbox.driveC + "/dest");
  fs::copy_file(sandbox.box + "/disk001.img", image);
  const std::string floppy = ReadHostFile(image);
  const Listing before = ListTree(sandbox.root);
  ProgramRun run(sandbox.installer, {}, sandbox.scratch, sandbox.Environment({"TRONSEK_DRIVE_A=" + image, "TRONSEK_CWD=A:\\"}),
                 sandbox.scratch);
  ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "C:\\dest\\\r"}}, failure)) << failure;
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_TRUE(Holds(run.Output(), "└> Une disquette ne peut pas être la destination.")) << run.Output();
  EXPECT_FALSE(Holds(run.Output(), "existe déjà")) << run.Output();
  EXPECT_TRUE(ReadHostFile(image) == floppy) << "the floppy's image was written";
  EXPECT_EQ(ChangesBesideTheDrive(before, sandbox), "");
}

struct ToCut {
  const char* what;
  std::string file;  // host path of the file to cut, made before the run
  std::vector<std::string> environment;
};

TEST(FloppyByOtherNames, NoFileOnAFloppyIsCut) {
  Sandbox sandbox;
  const std::string image = sandbox.data + "/user.img";
  ASSERT_EQ(RunCommand({Mkfs(), "-C", image, "1440"}).status, 0) << "mkfs.fat (scripts/setup-deps installs dosfstools)";
  const std::string folder = sandbox.At("floppy");
  const std::vector<ToCut> cases = {
      {"the image that is A:", image, {"TRONSEK_DRIVE_A=" + image}},
      {"a file on the floppy in the box's drive", sandbox.box + "/disk001/big.bin", {}},
      {"a file on a floppy of the box not in the drive", sandbox.box + "/disk002/big.bin", {"TRONSEK_DRIVE_D=" + sandbox.root}},
      {"a file in the folder that is A:, named from D:", folder + "/big.bin", {"TRONSEK_DRIVE_A=" + folder, "TRONSEK_DRIVE_D=" + sandbox.root}},
  };
  for (const ToCut& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file != image) {
      fs::create_directories(fs::path(c.file).parent_path());
      WriteHostFile(c.file, PatternBytes(3 * 1024 * 1024, 8));
    }
    const std::string bytes = ReadHostFile(c.file);
    const Listing before = ListTree(sandbox.root);
    ProgramRun run(TRONSEK_BIN, {c.file}, sandbox.tools, sandbox.Environment(c.environment), sandbox.scratch);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_TRUE(Holds(run.Output(), "└> Le fichier à découper est sur une disquette.")) << run.Output();
    EXPECT_TRUE(ReadHostFile(c.file) == bytes);
    EXPECT_EQ(ChangesBesideTheDrive(before, sandbox), "");
  }
}

struct StartedFrom {
  const char* what;
  std::string hostDirectory;
  std::vector<std::string> environment;
  bool bindFloppy = false;  // hostDirectory is a bind mount of the folder that is A:
};

// The splitter writes onto the floppies: started from one, under whatever name, it stops
// before it looks for anything.
TEST(FloppyByOtherNames, TheSplitterNeverRunsFromAFloppy) {
  Sandbox sandbox;
  const std::string folder = sandbox.At("floppy");
  const std::string bound = sandbox.driveC + "/monte";
  fs::create_directories(folder);
  fs::create_directories(sandbox.box + "/disk001");
  fs::create_directories(bound);
  fs::create_symlink("../box", sandbox.driveC + "/boite");
  const std::string d = "TRONSEK_DRIVE_D=" + sandbox.root;
  const std::vector<StartedFrom> cases = {
      {"a floppy of the box named from D:", sandbox.tools, {d, "TRONSEK_CWD=D:\\box\\disk001"}},
      {"the box itself named from D:", sandbox.tools, {d, "TRONSEK_CWD=D:\\box"}},
      {"the folder that is A:, named from D:", sandbox.tools, {"TRONSEK_DRIVE_A=" + folder, d, "TRONSEK_CWD=D:\\floppy"}},
      {"a floppy of the box through a link", sandbox.driveC + "/boite/disk001", {}},
      {"the folder that is A:, bound again on C:", bound, {"TRONSEK_DRIVE_A=" + folder}, true},
  };
  for (const StartedFrom& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bindFloppy && !sandbox.Mount({"--bind"}, folder, bound)) {
      std::cout << "[  SKIPPED ] " << c.what << ": bind mounts not permitted here\n";
      continue;
    }
    const Listing before = ListTree(sandbox.root);
    ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, c.hostDirectory, sandbox.Environment(c.environment), sandbox.scratch);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_TRUE(Holds(run.Output(), "Ce programme doit être exécuté à partir d'un disque dur !")) << run.Output();
    EXPECT_EQ(ChangesBesideTheDrive(before, sandbox), "");
  }
}

}  // namespace
}  // namespace e2e
