// The two builds write and read the same floppies. A file cut on Linux, with the DOS installer
// beside it, is rebuilt in DOSBox floppy after floppy, one floppy folder as A: per emulator run:
// each run installs one floppy, stops at the prompt for the next one and leaves a backup record,
// and the next run resumes from the destination. A file cut in DOSBox by the DOS splitter is
// rebuilt by the Linux installer. Both rebuilt files equal their source byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/two_builds.h"
#include "e2e/process.h"
#include "e2e/scripted_run.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kThreeFloppies = 3 * 1024 * 1024;

// The host file that a DOS program made, whatever case DOS gave its name.
std::string FoundIn(const std::string& folder, const std::string& name) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    std::string found = entry.path().filename().string();
    if (found.size() == name.size() && std::equal(found.begin(), found.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return entry.path().string();
  }
  return {};
}

TEST(FloppySets, LinuxCutIsInstalledByTheDosInstallerFloppyByFloppyThroughResume) {
  TwoBuilds w;
  fs::copy_file(DosProgram("INSTALL.EXE"), w.sandbox.tools + "/install.exe", fs::copy_options::overwrite_existing);
  const std::string source = e2e::PatternBytes(kThreeFloppies, 7);
  std::string failure;
  ASSERT_TRUE(e2e::CutOntoBox(w.sandbox, source, failure)) << failure;
  ASSERT_EQ(e2e::ReadHostFile(w.sandbox.box + "/disk001/install.exe"), e2e::ReadHostFile(DosProgram("INSTALL.EXE")));

  struct Run {
    const char* floppy;
    std::string directory, keys, shown;
  };
  const std::string stop("\0\x1b\0O\0", 5);  // Escape at the prompt for the next floppy, then O
  const std::vector<Run> runs = {
      {"disk001", "A:\\", "C:\\DEST\r" + stop, "Pour reprendre l'installation"},
      {"disk002", "C:\\DEST", "\r" + stop, "Pour reprendre l'installation"},
      {"disk003", "C:\\DEST", Keys("\r\0\r\0"), "a été reconstruit avec succès"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.floppy);
    w.EmptyFloppy();
    for (const auto& entry : fs::directory_iterator(w.sandbox.box + "/" + run.floppy)) fs::copy(entry.path(), w.floppy);
    Ending ending = w.RunDos(run.directory, "INSTALL.EXE", run.keys);
    ASSERT_EQ(ending.exitCode, 0) << ending.screen << w.lastLog;
    ASSERT_TRUE(e2e::Holds(ending.screen, run.shown)) << ending.screen;
  }
  const std::string destination = w.sandbox.driveC + "/DEST";
  EXPECT_EQ(e2e::ReadHostFile(FoundIn(destination, "big.bin")), source);
  EXPECT_EQ(FoundIn(destination, "crash.crh"), "") << "the backup record is removed once the file is whole";
}

TEST(FloppySets, DosCutIsInstalledByTheLinuxInstaller) {
  TwoBuilds w;
  fs::copy_file(DosProgram("TRONSEK.EXE"), w.work + "/TRONSEK.EXE");
  fs::copy_file(DosProgram("INSTALL.EXE"), w.work + "/INSTALL.EXE");
  const std::string source = w.MakeSource("BIG.BIN", kThreeFloppies, 8);

  // DOSBox keeps one folder as A: for the whole run, and a folder mount reports the same free
  // space after every write: each slice is cut to one floppy's room, all into the one folder,
  // and the test then deals them out to the floppies of a box.
  FloppyDrive a{FloppyDrive::Kind::kFolder, w.floppy, 1423};
  Bench bench(w.sandbox.driveC);
  std::string log;
  auto results = bench.Run(a, {{"C:\\TRAVAIL", "TRONSEK.EXE C:\\FICHIERS\\BIG.BIN", Keys("Essai\r\r\0\r\0\r\0\r\0")}}, log);
  ASSERT_EQ(results[0].exitCode, 0) << ScreenAsUtf8(results[0].output) << log;
  ASSERT_FALSE(FoundIn(w.floppy, "BIG.002").empty()) << ScreenAsUtf8(results[0].output);
  EXPECT_EQ(e2e::ReadHostFile(FoundIn(w.floppy, "INSTALL.EXE")), e2e::ReadHostFile(DosProgram("INSTALL.EXE")));

  const std::vector<std::vector<std::string>> floppies = {{"INSTALL.TDX", "INSTALL.EXE", "BIG.000"}, {"BIG.001"}, {"BIG.002"}};
  for (std::size_t i = 0; i < floppies.size(); ++i) {
    std::string disk = w.sandbox.box + "/disk00" + std::to_string(i + 1);
    fs::create_directories(disk);
    for (const auto& name : floppies[i]) {
      std::string from = FoundIn(w.floppy, name);
      ASSERT_FALSE(from.empty()) << name;
      EXPECT_LE(fs::file_size(from), 1457664u) << name << " fits a 1.44 MB floppy";
      fs::rename(from, disk + "/" + name);
    }
  }
  // The Linux installer, started from the first floppy of the box; F12 brings the next one.
  e2e::ProgramRun run(INSTALL_BIN, {}, w.sandbox.box + "/disk001", w.sandbox.Environment(), w.sandbox.scratch);
  std::vector<e2e::Step> steps = {{"Entrez le répertoire destination", "C:\\DEST\r"}};
  for (const auto& step : e2e::JoinFloppiesTwoAndThree()) steps.push_back(step);
  std::string failure;
  ASSERT_TRUE(e2e::Drive(run, steps, failure)) << failure;
  ASSERT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(e2e::ReadHostFile(FoundIn(w.sandbox.driveC + "/DEST", "big.bin")), source);
}

// A file with a long name, cut on Linux with the DOS installer: DOS keeps DOS
// names, so the DOS installer rebuilds it under its alias, checked, and has no name to give back
// and nothing to say about one.
TEST(FloppySets, ALongNamedFileIsInstalledByTheDosInstallerUnderItsAliasWithoutAWord) {
  TwoBuilds w;
  fs::copy_file(DosProgram("INSTALL.EXE"), w.sandbox.tools + "/install.exe", fs::copy_options::overwrite_existing);
  const std::string source = e2e::PatternBytes(1500000, 9);
  const std::string path = w.sandbox.data + "/my_backup_archive.tar.gz";
  e2e::WriteHostFile(path, source);
  e2e::ProgramRun cut(TRONSEK_BIN, {path}, w.sandbox.tools, w.sandbox.Environment(), w.sandbox.scratch);
  std::string failure;
  std::vector<e2e::Step> steps = e2e::SplitterToFirstFloppy();
  steps.push_back({"Veuillez insérer la disquette n°2", std::string(e2e::kF12) + "\r"});
  ASSERT_TRUE(e2e::Drive(cut, steps, failure)) << failure;
  ASSERT_EQ(cut.Wait(), 0) << cut.Output();
  ASSERT_TRUE(fs::exists(w.sandbox.box + "/disk002/MYBACK~1.SUM"));
  // Both floppies' files in the one drive.
  for (const char* disk : {"/disk001", "/disk002"}) {
    for (const auto& entry : fs::directory_iterator(w.sandbox.box + disk)) fs::copy(entry.path(), w.floppy);
  }

  Ending ending = w.RunDos("A:\\", "INSTALL.EXE", Keys("C:\\DEST\r\0\r\0"));
  ASSERT_EQ(ending.exitCode, 0) << ending.screen << w.lastLog;
  EXPECT_TRUE(e2e::Holds(ending.screen, "le fichier 'MYBACK~1.GZ' a été reconstruit")) << ending.screen;
  EXPECT_TRUE(e2e::Holds(ending.screen, "Fichier contrôlé : identique à l'original.")) << ending.screen;
  EXPECT_FALSE(e2e::Holds(ending.screen, "Nom d'origine")) << ending.screen;
  EXPECT_EQ(e2e::ReadHostFile(FoundIn(w.sandbox.driveC + "/DEST", "MYBACK~1.GZ")), source);
}

}  // namespace
}  // namespace dosbox
