// Faults that DOSBox can make, met by the DOS programs with their own prompts and reports, never
// a hang: no drive A:, a missing slice, a slice shorter than announced, a floppy image that fills
// up (a folder mount reports the same free space whatever is written; an image does not).
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/two_builds.h"
#include "e2e/process.h"
#include "e2e/scripted_run.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTwoFloppies = 1500000;

// A Linux cut of two floppies with the DOS installer on the first; the first floppy's files in
// the floppy folder.
void CutTwoFloppies(TwoBuilds& w) {
  fs::copy_file(DosProgram("INSTALL.EXE"), w.sandbox.tools + "/install.exe", fs::copy_options::overwrite_existing);
  std::string failure;
  ASSERT_TRUE(e2e::CutOntoBox(w.sandbox, e2e::PatternBytes(kTwoFloppies, 5), failure)) << failure;
  for (const auto& entry : fs::directory_iterator(w.sandbox.box + "/disk001")) fs::copy(entry.path(), w.floppy);
}

// The slice's name as the Linux splitter wrote it.
constexpr char kFirstSlice[] = "/big.000";

// A splitter in C:\TRAVAIL with the DOS installer beside it, and a file of two floppies.
std::string ReadyToCut(TwoBuilds& w) {
  fs::copy_file(DosProgram("TRONSEK.EXE"), w.work + "/TRONSEK.EXE");
  fs::copy_file(DosProgram("INSTALL.EXE"), w.work + "/INSTALL.EXE");
  return w.MakeSource("BIG.BIN", kTwoFloppies, 8);
}

TEST(DosFaults, WithoutDriveAThePromptForTheFirstFloppyComesBackAndEscapeEnds) {
  TwoBuilds w;
  ReadyToCut(w);
  // Escape at the prompt ends with the banner.
  Ending left = w.RunDos("C:\\TRAVAIL", "TRONSEK.EXE C:\\FICHIERS\\BIG.BIN", Keys("Essai\r\r\0\r\0\x1b\0"), false);
  EXPECT_EQ(left.exitCode, 0) << left.screen;
  EXPECT_TRUE(e2e::Holds(left.screen, "Tronsek v")) << left.screen;

  // The input ends while the prompt waits again: the program was asking, not hanging (an end
  // of input does no clean-up, so this run comes last).
  Ending asking = w.RunDos("C:\\TRAVAIL", "TRONSEK.EXE C:\\FICHIERS\\BIG.BIN", Keys("Essai\r\r\0\r\0\r\0"), false);
  EXPECT_EQ(asking.exitCode, 255) << asking.screen << w.lastLog;
  EXPECT_TRUE(e2e::Holds(asking.screen, "Veuillez insérer la disquette n°1, puis enfoncez une touche.")) << asking.screen;
  EXPECT_FALSE(e2e::Holds(asking.screen, "Copie le programme d'installation")) << asking.screen;
}

TEST(DosFaults, AMissingSliceIsAskedForAgainAndTheRunCanBeResumedLater) {
  TwoBuilds w;
  CutTwoFloppies(w);  // floppy 1 stays in the drive when floppy 2 is asked for
  Ending dos = w.RunDos("A:\\", "INSTALL.EXE", Keys("C:\\DEST\r\0\r\0\r\0"));
  fs::remove_all(w.sandbox.driveC + "/DEST");
  Ending linux = w.RunLinux(INSTALL_BIN, {}, w.floppy, Keys("C:\\DEST\r\0\r\0\r\0"));
  EXPECT_EQ(dos.exitCode, 255) << dos.screen << w.lastLog;
  EXPECT_TRUE(e2e::Holds(dos.screen, "Insérez le disquette numéro 2, puis pressez une touche, SVP.")) << dos.screen;
  EXPECT_EQ(dos.screen, linux.screen);
  EXPECT_EQ(linux.exitCode, dos.exitCode);

  fs::remove_all(w.sandbox.driveC + "/DEST");
  Ending stopped = w.RunDos("A:\\", "INSTALL.EXE", Keys("C:\\DEST\r\0\r\0\x1b\0O\0"));
  EXPECT_EQ(stopped.exitCode, 0) << stopped.screen;
  EXPECT_TRUE(e2e::Holds(stopped.screen, "Pour reprendre l'installation")) << stopped.screen;
  EXPECT_TRUE(fs::exists(w.sandbox.driveC + "/DEST/CRASH.CRH"));
}

TEST(DosFaults, ASliceShorterThanAnnouncedEndsWithTheReportOfBothBuilds) {
  TwoBuilds w;
  CutTwoFloppies(w);
  fs::resize_file(w.floppy + kFirstSlice, fs::file_size(w.floppy + kFirstSlice) - 1000);
  fs::copy(w.sandbox.box + "/disk002/big.001", w.floppy);  // both slices in the one drive
  Ending dos = w.RunDos("A:\\", "INSTALL.EXE", Keys("C:\\DEST\r\0\r\0\r\0\r\0"));
  fs::remove_all(w.sandbox.driveC + "/DEST");
  Ending linux = w.RunLinux(INSTALL_BIN, {}, w.floppy, Keys("C:\\DEST\r\0\r\0\r\0\r\0"));
  EXPECT_EQ(dos.exitCode, 1) << dos.screen << w.lastLog;
  EXPECT_TRUE(e2e::Holds(dos.screen, "Taille incorrecte.")) << dos.screen;
  EXPECT_EQ(dos.screen, linux.screen);
  EXPECT_EQ(linux.exitCode, dos.exitCode);
}

TEST(DosFaults, AFloppyImageThatFilledUpIsRefusedForTheNextSlice) {
  TwoBuilds w;
  const std::string source = ReadyToCut(w);
  // DOSBox's FAT driver gives a file written up to the end of a cluster one cluster more (its own
  // COPY does the same), which fsck.fat reports. The installer is only copied here: one byte
  // more keeps its end off a cluster's end.
  if (fs::file_size(w.work + "/INSTALL.EXE") % 512 == 0) {
    e2e::WriteHostFile(w.work + "/INSTALL.EXE", e2e::ReadHostFile(w.work + "/INSTALL.EXE") + '\0');
  }
  const std::string image = w.sandbox.scratch + "/a.img";
  e2e::CommandResult made = e2e::RunCommand({"mkfs.fat", "-C", image, "1440"});
  ASSERT_EQ(made.status, 0) << made.output;
  // The same image stays in the drive when floppy 2 is asked for: it is full now.
  Ending e = w.RunDos("C:\\TRAVAIL", "TRONSEK.EXE C:\\FICHIERS\\BIG.BIN", Keys("Essai\r\r\0\r\0\r\0\r\0\x1b\0"), true, image);
  EXPECT_EQ(e.exitCode, 0) << e.screen << w.lastLog;
  EXPECT_TRUE(e2e::Holds(e.screen, "Crée le fichier 'BIG.000' : terminé")) << e.screen;
  EXPECT_TRUE(e2e::Holds(e.screen, "Veuillez insérer la disquette n°2, puis enfoncez une touche.")) << e.screen;
  EXPECT_FALSE(e2e::Holds(e.screen, "BIG.001")) << e.screen;

  e2e::CommandResult check = e2e::RunCommand({"fsck.fat", "-n", image});
  EXPECT_EQ(check.status, 0) << check.output;
  const std::string slice = w.sandbox.scratch + "/BIG.000";
  ASSERT_EQ(e2e::RunCommand({"mcopy", "-n", "-i", image, "::BIG.000", slice}).status, 0);
  const std::string written = e2e::ReadHostFile(slice);
  EXPECT_GT(written.size(), 1400000u);
  EXPECT_EQ(written, source.substr(0, written.size()));
}

// A script naming a pattern or a device: DOS would make an entry of that pattern or write into the
// device. Both builds refuse it before anything is created, with the same screen.
TEST(DosFaults, AScriptNamingAPatternOrADeviceIsRefusedByBothBuilds) {
  TwoBuilds w;
  fs::copy_file(DosProgram("INSTALL.EXE"), w.floppy + "/INSTALL.EXE");
  for (const std::string name : {"*.*", "KEEP.TX?", "A+B.ZIP", "NUL", "CON.TXT", "LPT1"}) {
    SCOPED_TRACE(name);
    // QVZ05, the name, the installation's name, 30000 bytes on 2 floppies.
    std::string script = "QVZ05";
    script += static_cast<char>(name.size()) + name + std::string(12 - name.size(), '\0');
    script += std::string("\x05" "Essai") + std::string(57, '\0');
    script += std::string("\x30\x75\x00\x00\x02\x00", 6);
    ASSERT_EQ(script.size(), 87u);
    e2e::WriteHostFile(w.floppy + "/INSTALL.TDX", script);
    Ending dos = w.RunDos("A:\\", "INSTALL.EXE", Keys("C:\\DEST\r\0"));
    Ending linux = w.RunLinux(INSTALL_BIN, {}, w.floppy, Keys("C:\\DEST\r\0"));
    EXPECT_EQ(dos.exitCode, 1) << dos.screen << w.lastLog;
    EXPECT_TRUE(e2e::Holds(dos.screen, "└> Nom du fichier complet incorrect.")) << dos.screen;
    EXPECT_EQ(dos.screen, linux.screen);
    EXPECT_EQ(linux.exitCode, dos.exitCode);
    EXPECT_FALSE(fs::exists(w.sandbox.driveC + "/DEST"));
  }
}

}  // namespace
}  // namespace dosbox
