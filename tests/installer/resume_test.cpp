// Stopping a join, saving it in "crash.crh", and continuing it from the destination directory.
#include "installer_fixture.h"

namespace installer_test {
namespace {

using platform::DosOp;

struct StopCase {
  const char* name;
  std::string keys;          // the first run, from typing the destination to the end
  std::uint32_t freeMemory;  // the copy buffer follows it
  DosOp faultOp;
  const char* faultFile;     // empty: no failure
  int faultCall;
  std::uint16_t diskIndex;
  std::uint8_t sliceOpen;
  std::int32_t sliceOffset;
  std::int32_t targetOffset;
};

const std::string kToDest = std::string("C:\\DEST\r") + kQuiet;
const std::string kSecondFloppy = std::string() + kF12 + " ";
// The installer lies on floppy 1 only: the copy into the destination asks for it.
const std::string kFirstFloppyAgain = std::string() + kF11 + " ";

// Slices of 10000 and 20000 bytes.
const StopCase kStops[] = {
    {"Escape at the prompt for floppy 2", kToDest + kEscape + "O", 0x7FFFFFFF, DosOp::kRead, "", 0, 1, 0, 0, 10000},
    // Three 4096-byte blocks of the second slice: two keys dropped, then Escape.
    {"quit confirmation in the middle of a slice", kToDest + kSecondFloppy + "xx" + kEscape + "O" + "O" + kFirstFloppyAgain,
     4096, DosOp::kRead, "", 0, 1, 1, 12288, 22288},
    // The third block of the second slice fails after 100 bytes.
    {"Escape at a read-retry prompt", kToDest + kSecondFloppy + kQuiet + kEscape + "O" + kFirstFloppyAgain, 4096,
     DosOp::kRead, "ARCHIVE.001", 3, 1, 1, 8192, 18192},
    // The second block of the second slice reaches the file only in part: it is cut off.
    {"Escape at a write-retry prompt", kToDest + kSecondFloppy + kQuiet + kEscape + "O" + kFirstFloppyAgain, 4096,
     DosOp::kWrite, "ARCHIVE.ZIP", 5, 1, 1, 4096, 14096},
};

TEST_F(InstallerTest, EveryWayOfStoppingCanBeResumed) {
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});

    auto options = Options(c.keys);
    options.freeMemory = c.freeMemory;
    int calls = 0;
    auto fault = [&](DosOp op, const std::string& path) {
      platform::FaultResult f;
      if (*c.faultFile != '\0' && op == c.faultOp && path.ends_with(c.faultFile) && ++calls == c.faultCall) f.shortCount = 100;
      return f;
    };
    Outcome stop = RunInstaller(std::move(options), 1, fault);
    ASSERT_EQ(stop.result.exitCode, 0) << stop.result.Text();
    EXPECT_EQ(stop.currentDirectory, "A:\\");

    ASSERT_TRUE(DestHas("crash.crh"));
    EXPECT_EQ(DestFile("crash.crh").size(), 354u);
    const installer::InstallBackup record = Record();
    EXPECT_EQ(Bytes(record.signature) + Bytes(record.version), "QVZ05");
    EXPECT_EQ(record.fileName, ShortString("ARCHIVE.ZIP"));
    EXPECT_EQ(record.installName, ShortString("Jeux de test"));
    EXPECT_EQ(record.diskCount, 2);
    EXPECT_EQ(record.fileSize, 30000);
    EXPECT_EQ(record.diskIndex, c.diskIndex);
    EXPECT_EQ(record.sliceOpen, c.sliceOpen);
    EXPECT_EQ(record.sliceOffset, c.sliceOffset);
    EXPECT_EQ(record.targetOffset, c.targetOffset);
    EXPECT_EQ(record.destDir, ShortString("C:\\DEST\\"));
    // The destination file holds exactly the bytes before the recorded point.
    EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data.substr(0, static_cast<std::size_t>(c.targetOffset)));
    EXPECT_EQ(DestFile("install.exe"), installerFile);
    const int row = RowOf(stop.result, "Pour reprendre l'installation, entrez dans le répertoire :");
    ASSERT_GE(row, 0);
    EXPECT_EQ(stop.result.rows[row + 1], "C:\\DEST\\");
    EXPECT_EQ(stop.result.AttrAt(79, row + 1), 0x1E);
    EXPECT_EQ(stop.result.rows[row + 2], "Et lancez 'install.exe'.");
    EXPECT_EQ(stop.result.AttrAt(0, row + 2), 0x3F);
    EXPECT_TRUE(stop.result.Shows("Voulez-vous reprendre l'installation plus tard (O/N) ? OUI !"));
    EXPECT_TRUE(stop.result.Shows("Crée le fichier de sauvegarde de l'installation : OK"));

    // Started again from the destination, with the first floppy in the drive.
    Outcome resume = RunInstaller(Options(kSecondFloppy + kQuiet + " ", Dest()), 1);
    EXPECT_EQ(resume.result.exitCode, 0) << resume.result.Text();
    EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
    EXPECT_FALSE(DestHas("crash.crh"));
    EXPECT_EQ(DestFile("install.exe"), installerFile);
    EXPECT_EQ(resume.currentDirectory, "C:\\DEST");
    ASSERT_FALSE(resume.traced.empty());
    const std::string& prompt = resume.traced[0];
    EXPECT_NE(prompt.find("Répertoire destination : C:\\DEST\n"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("Entrez le répertoire destination"), std::string::npos);
    EXPECT_NE(prompt.find("Cherche une sauvegarde d'installation échouée ... trouvée !"), std::string::npos);
    EXPECT_NE(prompt.find("Lit le fichier de sauvegarde de l'installation : OK"), std::string::npos);
    EXPECT_EQ(prompt.find("Tente de continuer"), std::string::npos);  // a successful attempt leaves no line
    EXPECT_NE(prompt.find("Insérez le disquette numéro 2, puis pressez une touche, SVP."), std::string::npos);
    EXPECT_EQ(resume.result.rows[10], "Efface la sauvegarde de l'installation échouée : supprimée");
    EXPECT_EQ(resume.result.rows[12], "Rassemblix v0.5.5");
  }
}

// Only O saves: N, n, Escape, Enter or any other key gives up and deletes the partial file.
TEST_F(InstallerTest, EveryKeyButOGivesUp) {
  for (const char* answer : {"N", "n", "\x1b", "\r", "x", "\x03"}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    Outcome run = RunInstaller(Options(kToDest + kEscape + answer), 1);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_FALSE(DestHas("ARCHIVE.ZIP"));
    EXPECT_FALSE(DestHas("crash.crh"));
    EXPECT_FALSE(DestHas("install.exe"));
    EXPECT_EQ(run.result.rows[0], "Voulez-vous reprendre l'installation plus tard (O/N) ? non");
    EXPECT_EQ(run.result.rows[1], "Efface le fichier copié partiellement : supprimé");
    EXPECT_EQ(run.result.rows[2], "");  // no record, so no line about it
    EXPECT_EQ(run.result.rows[3], "Rassemblix v0.5.5");
  }
  for (const char* answer : {"O", "o"}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    Outcome run = RunInstaller(Options(kToDest + kEscape + answer), 1);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.rows[0], "Voulez-vous reprendre l'installation plus tard (O/N) ? OUI !");
    EXPECT_TRUE(DestHas("crash.crh"));
    EXPECT_TRUE(DestHas("install.exe"));
    EXPECT_EQ(Record().targetOffset, 10000);
    EXPECT_EQ(std::filesystem::file_size(Dest() + "/ARCHIVE.ZIP"), 10000u);
  }
}

TEST_F(InstallerTest, GivingUpAResumedRunDeletesTheFileAndTheRecord) {
  MakeSet({10000, 20000});
  ASSERT_EQ(RunInstaller(Options(kToDest + kEscape + "O"), 1).result.exitCode, 0);
  ASSERT_TRUE(DestHas("crash.crh"));

  Outcome run = RunInstaller(Options(std::string() + kEscape + "N", Dest()), 1);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_FALSE(DestHas("ARCHIVE.ZIP"));
  EXPECT_FALSE(DestHas("crash.crh"));
  EXPECT_TRUE(DestHas("install.exe"));  // a copy of the installer stays
  EXPECT_EQ(run.result.rows[1], "Efface le fichier copié partiellement : supprimé");
  EXPECT_EQ(run.result.rows[2], "Efface la sauvegarde de l'installation échouée : supprimée");
}

// A resumed run stopped again at the prompt for its first floppy has not touched that slice yet:
// the new record keeps the point inside it that the old one named.
TEST_F(InstallerTest, StoppingAResumedRunBeforeItsSliceKeepsTheSliceOffset) {
  MakeSet({10000, 20000});
  auto options = Options(kToDest + kSecondFloppy + "xx" + kEscape + "O" + "O" + kFirstFloppyAgain);
  options.freeMemory = 4096;
  ASSERT_EQ(RunInstaller(std::move(options), 1).result.exitCode, 0);
  ASSERT_EQ(Record().sliceOffset, 12288);

  ASSERT_EQ(RunInstaller(Options(std::string() + kEscape + "O", Dest()), 1).result.exitCode, 0);
  EXPECT_EQ(Record().diskIndex, 1);
  EXPECT_EQ(Record().sliceOpen, 1);
  EXPECT_EQ(Record().sliceOffset, 12288);
  EXPECT_EQ(Record().targetOffset, 22288);

  Outcome done = RunInstaller(Options(kSecondFloppy + kQuiet + " ", Dest()), 1);
  EXPECT_EQ(done.result.exitCode, 0) << done.result.Text();
  EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data);
}

// Escape at the prompt for the installer's floppy asks the resume question once more.
TEST_F(InstallerTest, EscapeWhileFetchingTheInstallerAsksAgain) {
  for (char second : {'O', 'N'}) {
    SCOPED_TRACE(second);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    auto options = Options(kToDest + kSecondFloppy + "x" + kEscape + "O" + "O" + kEscape + second);
    options.freeMemory = 4096;
    Outcome run = RunInstaller(std::move(options), 1);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(run.TracedShows("Insérez le disquette numéro 1, puis pressez une touche, SVP."));
    EXPECT_FALSE(DestHas("install.exe"));
    if (second == 'O') {
      // The record written before the question stays as it was.
      EXPECT_EQ(run.result.rows[0], "Voulez-vous reprendre l'installation plus tard (O/N) ? OUI !");
      EXPECT_EQ(run.result.rows[1], "Rassemblix v0.5.5");
      ASSERT_TRUE(DestHas("crash.crh"));
      EXPECT_EQ(Record().sliceOffset, 8192);
      EXPECT_EQ(Record().targetOffset, 18192);
      EXPECT_EQ(DestFile("ARCHIVE.ZIP").size(), 18192u);
    } else {
      EXPECT_FALSE(DestHas("crash.crh"));
      EXPECT_FALSE(DestHas("ARCHIVE.ZIP"));
      EXPECT_EQ(run.result.rows[2], "Efface la sauvegarde de l'installation échouée : supprimée");
    }
  }
}

TEST_F(InstallerTest, ResumeWithADestinationFileOfAnotherLengthStartsAgain) {
  MakeSet({10000, 20000});
  ASSERT_EQ(RunInstaller(Options(kToDest + kEscape + "O"), 1).result.exitCode, 0);
  drives.WriteFile("c/DEST/ARCHIVE.ZIP", "shorter");
  // Floppy 1 is in the drive: the restart takes both slices.
  Outcome run = RunInstaller(Options(kSecondFloppy + kQuiet + " ", Dest()), 1);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
  EXPECT_FALSE(DestHas("crash.crh"));
  ASSERT_FALSE(run.traced.empty());
  EXPECT_NE(run.traced[0].find("Tente de continuer l'installation stoppée : Taille incorrecte"), std::string::npos);
  EXPECT_NE(run.traced[0].find("Recommence l'installation au point de départ."), std::string::npos);
  EXPECT_NE(run.traced[0].find("Efface le fichier installé partiellement : supprimé"), std::string::npos);
  EXPECT_NE(run.traced[0].find("Crée le fichier 'ARCHIVE.ZIP' : OK"), std::string::npos);
}

// The file has the recorded length, but the record puts it beyond the whole file: such a record
// describes no part of it, and counting the bytes left from it would go wrong.
TEST_F(InstallerTest, ResumeFromAnOffsetBeyondTheFileSizeStartsAgain) {
  MakeSet({10000, 20000});
  ASSERT_EQ(RunInstaller(Options(kToDest + kEscape + "O"), 1).result.exitCode, 0);
  installer::InstallBackup record = Record();
  ASSERT_EQ(record.targetOffset, 10000);
  record.fileSize = 9999;
  drives.WriteFile("c/DEST/crash.crh", Bytes(record.Serialize()));

  Outcome run = RunInstaller(Options("", Dest()), 1);
  ASSERT_FALSE(run.traced.empty());
  EXPECT_NE(run.traced[0].find("Tente de continuer l'installation stoppée : Taille incorrecte"), std::string::npos);
  EXPECT_NE(run.traced[0].find("Efface le fichier installé partiellement : supprimé"), std::string::npos);
}

// The destination was renamed after the stop: the record's folder names one that is gone. The
// run goes on in the folder entered, typed or started in, and shows and records that one.
TEST_F(InstallerTest, AResumeInARenamedFolderNamesTheFolderEntered) {
  struct Case {
    const char* how;
    bool startedThere;
    const char* shown;  // and recorded
  };
  const Case cases[] = {{"typed at the prompt", false, "C:\\NEW\\"}, {"started there", true, "C:\\NEW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove_all(Dest());
    std::filesystem::remove_all(drives.driveC + "/NEW");
    MakeSet({10000, 20000});
    ASSERT_EQ(RunInstaller(Options(kToDest + kEscape + "O"), 1).result.exitCode, 0);
    ASSERT_EQ(Record().destDir, ShortString("C:\\DEST\\"));
    std::filesystem::rename(Dest(), drives.driveC + "/NEW");

    const std::string stopAgain = std::string() + kEscape + "O";
    Outcome run = c.startedThere ? RunInstaller(Options(stopAgain, drives.driveC + "/NEW"), 1)
                                 : RunInstaller(Options(std::string("C:\\NEW\r") + kQuiet + stopAgain), 1);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
    EXPECT_TRUE(run.TracedShows("trouvée !"));
    const int row = RowOf(run.result, "Pour reprendre l'installation, entrez dans le répertoire :");
    ASSERT_GE(row, 0) << run.result.Text();
    EXPECT_EQ(run.result.rows[row + 1], c.shown);
    const std::string bytes = drives.ReadFile("c/NEW/crash.crh");
    std::array<std::uint8_t, installer::InstallBackup::kSize> raw{};
    ASSERT_EQ(bytes.size(), raw.size());
    std::copy_n(bytes.begin(), raw.size(), raw.begin());
    EXPECT_EQ(installer::InstallBackup::Parse(raw).destDir, ShortString(c.shown));
    EXPECT_FALSE(std::filesystem::exists(Dest()));
  }
}

TEST_F(InstallerTest, ResumeOffsetBeyondTheSliceIsReported) {
  MakeSet({10000, 20000});
  ASSERT_EQ(RunInstaller(Options(kToDest + kEscape + "O"), 1).result.exitCode, 0);
  installer::InstallBackup record = Record();
  record.sliceOpen = 1;
  record.sliceOffset = 20001;
  drives.WriteFile("c/DEST/crash.crh", Bytes(record.Serialize()));

  Outcome run = RunInstaller(Options("", Dest()), 2);
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_EQ(run.result.rows[0], "Erreur lors de reprise de l'installation :");
  EXPECT_EQ(run.result.rows[1], "└> Disquette incorrecte.");
  EXPECT_EQ(run.currentDirectory, "C:\\DEST");
  // Nothing is lost for another attempt with the right floppy.
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data.substr(0, 10000));
  EXPECT_TRUE(DestHas("crash.crh"));
}

// The record cannot be created: the I/O check reports it, and the clean-up (which releases the
// copy buffer) runs twice without harm.
TEST_F(InstallerTest, RecordThatCannotBeCreatedIsAFatalReport) {
  MakeSet({10000, 20000});
  auto fault = [](DosOp op, const std::string& path) {
    platform::FaultResult f;
    if (op == DosOp::kCreate && path.ends_with("crash.crh")) f.error = 5;
    return f;
  };
  Outcome run = RunInstaller(Options(kToDest + kEscape + "O"), 1, fault);
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_EQ(run.result.rows[0], "Erreur lors de création de la sauvegarde d'installation (fichier 'crash.crh') :");
  EXPECT_EQ(run.result.rows[1], "└> Accès refusé (protection contre écriture, par exemple).");
  EXPECT_EQ(run.currentDirectory, "A:\\");
  EXPECT_FALSE(DestHas("crash.crh"));
}

}  // namespace
}  // namespace installer_test
