// What the installer must never lose or write wrongly: a finished file and a stale record, the
// progress of a stopped join, its own copy, the order in which the record reaches the disk, the
// floppies themselves, and a probe that fails for another reason than a missing floppy.
#include "installer_fixture.h"

namespace installer_test {
namespace {

using platform::DosOp;

const std::string kToDest = std::string("C:\\DEST\r") + kQuiet;
const std::string kSecondFloppy = std::string() + kF12 + " ";

class ProgressSafety : public InstallerTest {
 protected:
  void StopWithRecord() {
    ASSERT_EQ(RunInstaller(Options(kToDest + kEscape + "O"), 1).result.exitCode, 0);
    ASSERT_TRUE(DestHas("crash.crh"));
  }
};

// The input ends while the success screen waits, as when the terminal is closed there: the file
// is complete and no record is left to make a later run take it for a broken one.
TEST_F(ProgressSafety, TheRecordIsGoneBeforeTheSuccessScreenWaits) {
  MakeSet({10000, 20000});
  StopWithRecord();
  Outcome resumed = RunInstaller(Options(kSecondFloppy, Dest()), 1);
  EXPECT_EQ(resumed.result.exitCode, 255);
  EXPECT_TRUE(resumed.TracedShows("--- Enfoncez une touche pour quitter ---"));
  EXPECT_FALSE(DestHas("crash.crh"));
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
}

// A file of the full size beside a record: it may be complete, so it is never deleted. A record
// that names an earlier point in it (the run that made it whole was stopped before the record
// went) goes on at the end of the last floppy: nothing is joined again, the run ends and takes
// the record away; Escape at that floppy's prompt leaves both as they were. A record that cannot
// describe the file leaves the question about an existing file of the same size, and a key
// keeps it.
TEST_F(ProgressSafety, AFullSizeFileIsNeverDeletedForAStaleRecord) {
  struct Case {
    const char* what;
    std::int32_t recordedLength;  // -1: as the stop wrote it
    std::string keys;
    bool refused, finished;
  };
  const Case cases[] = {
      {"an earlier point", -1, kSecondFloppy + kQuiet + " ", false, true},
      {"an earlier point, Escape at the last floppy", -1, std::string(1, kEscape) + "N", false, false},
      {"a point past the file", 30001, "\r", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    StopWithRecord();
    if (c.recordedLength >= 0) {
      installer::InstallBackup record = Record();
      record.targetOffset = c.recordedLength;
      drives.WriteFile("c/DEST/crash.crh", Bytes(record.Serialize()));
    }
    drives.WriteFile("c/DEST/ARCHIVE.ZIP", data);
    Outcome run = RunInstaller(Options(c.keys, Dest()), 1);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_FALSE(run.TracedShows("Efface le fichier installé partiellement"));
    EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
    EXPECT_EQ(run.TracedShows("Tente de continuer l'installation stoppée : Taille incorrecte"), c.refused);
    EXPECT_EQ(run.TracedShows("Sa taille est identique à celle du fichier devant être installé."), c.refused);
    EXPECT_EQ(run.TracedShows("Installation réussie"), c.finished);
    EXPECT_EQ(DestHas("crash.crh"), !c.finished);
  }
}

// A record must never name bytes that are not on the disk yet: the destination file is committed
// before the record is made, and the record before it is closed; on success the file is committed
// before the record goes. A kill cannot show this (the page cache survives it): the order of the
// DOS calls does.
TEST_F(ProgressSafety, TheDataReachTheDiskBeforeTheRecordThatNamesThem) {
  MakeSet({10000, 20000});
  std::vector<std::string> calls;
  auto note = [&](DosOp op, const std::string& path) {
    const char* name = op == DosOp::kCommit ? "commit" : op == DosOp::kCreate ? "create" : op == DosOp::kWrite ? "write"
                     : op == DosOp::kClose ? "close" : op == DosOp::kDelete ? "delete" : nullptr;
    std::string file = path.substr(path.find_last_of('/') + 1);
    if (name != nullptr && (file == "ARCHIVE.ZIP" || file == "crash.crh")) calls.push_back(std::string(name) + " " + file);
    return platform::FaultResult{};
  };
  ASSERT_EQ(RunInstaller(Options(kToDest + kEscape + "O"), 1, note).result.exitCode, 0);
  // Each call found after the one before it (probes open and close files all along).
  auto inOrder = [&](const std::vector<std::string>& order) {
    auto from = calls.begin();
    for (const std::string& call : order) {
      from = std::find(from, calls.end(), call);
      if (from == calls.end()) return call + " missing or out of order";
    }
    return std::string("in order");
  };
  EXPECT_EQ(inOrder({"commit ARCHIVE.ZIP", "close ARCHIVE.ZIP", "create crash.crh", "write crash.crh", "commit crash.crh",
                     "close crash.crh"}),
            "in order");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "create crash.crh"), 1);

  calls.clear();
  ASSERT_EQ(RunInstaller(Options(kSecondFloppy + kQuiet + " ", Dest()), 1, note).result.exitCode, 0);
  EXPECT_EQ(inOrder({"commit ARCHIVE.ZIP", "close ARCHIVE.ZIP", "delete crash.crh"}), "in order");
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
}

// The copy of the installer fills the disk and the user gives up at the retry prompt: no
// install.exe cut short is left to be started, and the copy is closed before it is deleted (DOS
// must not delete an open file). A later copy removes the leftover of a killed one.
TEST_F(ProgressSafety, TheInstallersCopyIsNeverLeftCutShort) {
  MakeSet({10000, 20000});
  bool open = false, deletedOpen = false;
  auto full = [&](DosOp op, const std::string& path) {
    platform::FaultResult f;
    if (!path.ends_with("install.$$$")) return f;
    if (op == DosOp::kWrite) f.error = 39;
    if (op == DosOp::kCreate || op == DosOp::kOpen) open = true;
    if (op == DosOp::kClose) open = false;
    if (op == DosOp::kDelete) deletedOpen = deletedOpen || open;
    return f;
  };
  Outcome run = RunInstaller(Options(kToDest + kEscape + "O" + kQuiet + kEscape), 1, full);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_TRUE(run.TracedShows("Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter."));
  EXPECT_TRUE(DestHas("crash.crh"));
  EXPECT_FALSE(DestHas("install.exe"));
  EXPECT_FALSE(DestHas("install.$$$"));
  EXPECT_FALSE(deletedOpen) << "the copy was deleted while it was open";

  std::filesystem::remove_all(Dest());
  drives.WriteFile("c/DEST/install.$$$", "left by a killed copy");
  run = RunInstaller(Options(kToDest + kEscape + "O"), 1);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(DestFile("install.exe"), installerFile);
  EXPECT_FALSE(DestHas("install.$$$"));
  EXPECT_EQ(std::filesystem::status(Dest("install.exe")).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::owner_exec);

  // Resumed from the destination and stopped again: the installer there is the running one.
  run = RunInstaller(Options(std::string(1, kEscape) + "O", Dest()), 1);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_TRUE(DestHas("crash.crh"));
  EXPECT_FALSE(run.result.Shows("Copie le programme d'installation"));
  EXPECT_FALSE(run.result.Shows("Celui de la disquette"));
  EXPECT_EQ(DestFile("install.exe"), installerFile);
}

// An install.exe already in the destination (a game's own installer in C:\JEUX) is never
// replaced; when it is not the running installer's file, the resume text says to start the one
// of floppy 1 from that folder.
TEST_F(ProgressSafety, AnInstallExeInTheDestinationIsNeverReplaced) {
  const std::string kOther = "Celui de la disquette n°1 : l'install.exe du répertoire est un autre programme.";
  struct Case {
    const char* name;
    std::string content;
    bool ours;
  };
  for (const Case& c : {Case{"a program of the user's", "MZ a game's installer", false},
                        Case{"one cut short", installerFile.substr(0, 5), false},
                        Case{"one longer", installerFile + "x", false},
                        Case{"the running installer's file", installerFile, true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    drives.WriteFile("c/DEST/install.exe", c.content);
    Outcome run = RunInstaller(Options(kToDest + kEscape + "O"), 1);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(DestHas("crash.crh"));
    EXPECT_EQ(DestFile("install.exe"), c.content);
    EXPECT_FALSE(run.result.Shows("Copie le programme d'installation"));
    const auto at = std::find(run.result.rows.begin(), run.result.rows.end(), "Et lancez 'install.exe'.");
    ASSERT_NE(at, run.result.rows.end()) << run.result.Text();
    EXPECT_EQ(at[1], c.ours ? "" : kOther);
    EXPECT_EQ(at[c.ours ? 2 : 3], "Rassemblix v0.5.5") << run.result.Text();
  }

  // Stopped with floppy 2 in the drive: the running installer's file is not there to tell, so the
  // line is shown rather than floppy 1 asked for.
  std::filesystem::remove_all(Dest());
  MakeSet({10000, 20000});
  drives.WriteFile("c/DEST/install.exe", installerFile);
  auto options = Options(kToDest + kSecondFloppy + "x" + kEscape + "O" + "O");
  options.freeMemory = 4096;
  Outcome run = RunInstaller(std::move(options), 1);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_TRUE(DestHas("crash.crh"));
  EXPECT_FALSE(run.TracedShows("Insérez le disquette numéro 1"));
  EXPECT_TRUE(run.result.Shows(kOther)) << run.result.Text();
  EXPECT_EQ(DestFile("install.exe"), installerFile);
}

// The slices come from the floppy drive: a destination there, or a record found there, would
// write onto a floppy of the set or join a slice onto itself.
TEST_F(ProgressSafety, NoDestinationAndNoRecordOnAFloppy) {
  for (const char* typed : {"A:\\", "b:\\JEUX"}) {
    SCOPED_TRACE(typed);
    MakeSet({10000, 20000});
    Outcome run = RunInstaller(Options(std::string(typed) + "\r"), 1);
    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_EQ(run.result.rows[0], "Erreur lors de la capture du répertoire :");
    EXPECT_EQ(run.result.rows[1], "└> Une disquette ne peut pas être la destination.");
    EXPECT_FALSE(drives.Exists(Disk(1) + "/ARCHIVE.ZIP"));
  }
  // A record on floppy 1 naming its own slice is refused before anything is written.
  installer::InstallBackup record;
  record.signature = files::kSignature;
  record.version = files::kVersion;
  record.fileName = ShortString("ARCHIVE.000");
  record.fileSize = 30000;
  record.diskCount = 2;
  record.targetOffset = 10000;
  drives.WriteFile(Disk(1) + "/crash.crh", Bytes(record.Serialize()));
  const std::string slice = drives.ReadFile(Disk(1) + "/ARCHIVE.000");
  Outcome run = RunInstaller(Options(kToDest), 1);
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_EQ(run.result.rows[0], "Erreur lors de la capture du répertoire :");
  EXPECT_EQ(run.result.rows[1], "└> Une disquette ne peut pas être la destination.");
  EXPECT_EQ(drives.ReadFile(Disk(1) + "/ARCHIVE.000"), slice);
}

// A name from a floppy that is no bare DOS name of a file is refused before anything is created:
// the installer's own names in the destination, wildcards and characters no DOS name holds (DOS
// would create an entry no program reaches, or take it for a pattern), and devices (a file
// "rebuilt" into NUL is gone, into CON written on the screen).
TEST_F(ProgressSafety, ScriptsAndRecordsNamingNoFileOfTheirOwnAreRefused) {
  const char* const names[] = {"INSTALL.EXE", "crash.crh", "Install.Tdx", "*.*", "KEEP.TX?", "A\"B.ZIP", "A<B", "A>B",
                               "A|B", "A+B.ZIP", "A=B", "A;B", "A,B", "[AB].ZIP", "NUL", "con.txt", "AUX.ZIP", "PRN",
                               "COM1", "com9.dat", "LPT1", "LPT9.ZIP", "CLOCK$", "Clock$.x", "NUL.TAR"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    WriteScript(Script(name, 30000, 2));
    Outcome run = RunInstaller(Options(kToDest), 1);
    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_EQ(run.result.rows[1], "└> Nom du fichier complet incorrect.");
    EXPECT_FALSE(std::filesystem::exists(Dest()));
  }
  // Names that only look like them are files like any other.
  for (const char* name : {"COM10", "LPT0.ZIP", "CONSOLE.TXT", "NULL", "AUXI.ZIP", "A-B_C~1.Z$"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000}, name);
    Outcome run = RunInstaller(Options(kToDest + kF12 + " " + kQuiet + " "), 1);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.Text();
    EXPECT_TRUE(DestFile(name) == data);
  }
  for (const char* name : {"INSTALL.EXE", "*.*", "CON"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    installer::InstallBackup record;
    record.signature = files::kSignature;
    record.version = files::kVersion;
    record.fileName = ShortString(name);
    record.fileSize = 30000;
    record.diskCount = 2;
    drives.WriteFile("c/DEST/crash.crh", Bytes(record.Serialize()));
    Outcome run = RunInstaller(Options(kToDest + kEscape + "N"), 1);
    EXPECT_TRUE(run.TracedShows("Lit le fichier de sauvegarde de l'installation : Nom du fichier incorrect"));
    EXPECT_FALSE(DestHas(name));
  }
}

// At a floppy prompt only a floppy that is not there keeps the prompt: without a file handle
// left, or with a damaged medium, the probe fails at every key and is reported instead.
// Every failure that another floppy may mend keeps the prompt (a missing file, a floppy not
// ready, a read fault); only no file handle left ends the run.
TEST_F(ProgressSafety, OnlyNoHandleLeftEndsTheFloppyPrompt) {
  struct Case {
    std::uint8_t error;
    bool keepsPrompt;
  };
  for (const Case& c : {Case{2, true}, Case{3, true}, Case{5, true}, Case{15, true}, Case{150, true},
                        Case{152, true}, Case{156, true}, Case{161, true}, Case{162, true}, Case{4, false}}) {
    SCOPED_TRACE(static_cast<int>(c.error));
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    auto fault = [&](DosOp op, const std::string& path) {
      platform::FaultResult f;
      if (op == DosOp::kOpen && path.ends_with("ARCHIVE.001")) f.error = c.error;
      return f;
    };
    Outcome run = RunInstaller(Options(kToDest + "  " + kEscape + "N"), 1, fault);
    if (c.keepsPrompt) {
      EXPECT_EQ(run.result.exitCode, 0);
      EXPECT_TRUE(run.result.Shows("Voulez-vous reprendre l'installation plus tard (O/N) ? non"));
    } else {
      EXPECT_EQ(run.result.exitCode, 1);
      EXPECT_EQ(run.result.rows[0], "Erreur lors de lecture de la disquette (fichier 'A:\\ARCHIVE.001') :");
      EXPECT_EQ(run.result.rows[1], "└> " + harness::Utf8(files::IoErrorText(c.error)) + ".");
      EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data.substr(0, 10000));  // what was joined stays
    }
  }
}

// Paths that do not fit 255 characters are refused; nothing is made under a cut one.
TEST_F(ProgressSafety, PathsLongerThanATextAreRefused) {
  MakeSet({10000, 20000});
  // 27 levels of 8 characters and two of 4 under C:: 255 characters, no room for the backslash.
  std::string typed = "C:";
  for (int level = 0; level < 27; ++level) typed += "\\DIR" + std::to_string(100000 + level).substr(1);
  typed += "\\ABCD\\EFGH";
  ASSERT_EQ(typed.size(), 255u);
  Outcome run = RunInstaller(Options(typed + "\r"), 1);
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_EQ(run.result.rows[1], "└> Chemin trop long : 255 caractères au plus.");
  EXPECT_FALSE(drives.Exists("c/DIR0000"));

  // A record in a folder whose path passes 255 characters: refused, no sibling folder made.
  std::string host = drives.driveC;
  for (int level = 0; level < 29; ++level) host += "/DIR" + std::to_string(100000 + level).substr(1);
  std::filesystem::create_directories(host);
  StopWithRecord();
  std::filesystem::copy_file(Dest("crash.crh"), host + "/crash.crh");
  const auto before = std::distance(std::filesystem::recursive_directory_iterator(drives.driveC),
                                    std::filesystem::recursive_directory_iterator());
  run = RunInstaller(Options(" ", host), 1);
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_EQ(run.result.rows[0], "Erreur lors de lecture du répertoire courant :");
  EXPECT_EQ(run.result.rows[1], "└> Chemin trop long : 255 caractères au plus.");
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(drives.driveC),
                          std::filesystem::recursive_directory_iterator()),
            before);
}

}  // namespace
}  // namespace installer_test
