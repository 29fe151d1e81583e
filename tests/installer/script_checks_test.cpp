// What the installer refuses before it joins anything: a wrong script, a wrong record, data that
// would make the join run without end, too little memory.
#include "installer_fixture.h"

namespace installer_test {
namespace {

// No set is made here, so the drive holds no install.tdx. The run still ends with exit code 0:
// having nothing to install is no error, unlike a script that is present but wrong, which gives 1.
TEST_F(InstallerTest, NoScriptEndsAtOnceWithoutBanner) {
  Outcome run = RunInstaller(Options(""));
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.rows[0], "Lecture du script d'installation (install.tdx) ... introuvable");
  // Column 51 is the first letter of "introuvable": the text before it, with its last blank, takes
  // 51 columns (0 to 50).
  EXPECT_EQ(run.result.AttrAt(51, 0), 0x0C);
  EXPECT_FALSE(run.result.Shows("Rassemblix"));
  EXPECT_EQ(run.currentDirectory, "A:\\");
}

TEST_F(InstallerTest, WrongScriptsEndWithTheFatalReport) {
  struct Case {
    const char* name;
    // The string comes by value, so each change edits its own copy and the next case starts from
    // good bytes again.
    std::function<std::string(std::string)> change;  // of the 87 good bytes
    const char* message;
  };
  // Bytes 0 to 2 hold the signature, 3 and 4 the version, and 5 the length of the file name that
  // follows. The name cases overwrite that length and as many characters, so the total stays 87
  // and the size check cannot hide the name check. For "..\X.ZI" the length is 7 and 8 bytes are
  // replaced; the ".ZIP" left of "ARCHIVE.ZIP" lies beyond the new length.
  const Case kCases[] = {
      {"86 bytes", [](std::string b) { return b.substr(0, 86); }, "Taille (ou version ?) incorrecte"},
      {"88 bytes", [](std::string b) { return b + '\0'; }, "Taille (ou version ?) incorrecte"},
      {"lower-case signature", [](std::string b) { return b.replace(0, 3, "qvz"); }, "Signature incorrecte"},
      {"version 04", [](std::string b) { return b.replace(3, 2, "04"); }, "Version non gérée"},
      {"empty file name", [](std::string b) { b[5] = 0; return b; }, "Nom du fichier complet incorrect"},
      {"name with a directory", [](std::string b) { return b.replace(5, 8, "\x07..\\X.ZI"); }, "Nom du fichier complet incorrect"},
      {"name with a drive", [](std::string b) { return b.replace(5, 6, "\x05" "C:X.Z"); }, "Nom du fichier complet incorrect"},
      {"name with a slash", [](std::string b) { return b.replace(5, 6, "\x05" "A/B.Z"); }, "Nom du fichier complet incorrect"},
      {"name of dots", [](std::string b) { return b.replace(5, 3, "\x02.."); }, "Nom du fichier complet incorrect"},
      {"name with a control byte", [](std::string b) { return b.replace(5, 4, "\x03" "A\x0D" "B"); }, "Nom du fichier complet incorrect"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeSet({10000, 20000});
    // This must follow MakeSet, which writes a good install.tdx to the same floppy.
    drives.WriteFile(Disk(1) + "/install.tdx", c.change(Bytes(Script("ARCHIVE.ZIP", 30000, 2).Serialize())));
    Outcome run = RunInstaller(Options("C:\\DEST\r"));
    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_EQ(run.result.rows[0], "Erreur lors de l'analyse du fichier TDX :");
    EXPECT_EQ(run.result.rows[1], std::string("└> ") + c.message + ".");
    EXPECT_EQ(run.currentDirectory, "A:\\");
    // A destination was typed, yet a refused script must not even leave its directory behind. No
    // round clears the directory, so one created by any case would also fail the later ones.
    EXPECT_FALSE(drives.Exists("c/DEST"));
  }
}

TEST_F(InstallerTest, DataTheJoinCannotUseAreRefused) {
  struct Case {
    const char* name;
    std::int32_t fileSize;
    std::uint16_t diskCount;
    std::uint32_t freeMemory;
    const char* action;
    const char* message;
  };
  // Each case has one bad value. The first two have ample memory, so only their own check can stop
  // them; the third has a sound script and 1000 bytes free where 2048 are needed. The size
  // -2147483647 is one above the smallest 32-bit value, so taking even 2 bytes from it overflows.
  const Case kCases[] = {
      {"no floppy", 30000, 0, 0x7FFFFFFF, "la préparation de l'installation", "Nombre de disquettes incorrect"},
      // Counting the bytes left down from it would overflow after the first block.
      {"negative size", -2147483647, 2, 0x7FFFFFFF, "la préparation de l'installation", "Taille du fichier incorrecte"},
      {"too little memory", 30000, 2, 1000, "l'allocation du tampon mémoire de copie",
       "Mémoire insuffisante : 1000 octets libre contre les 2048 nécessaires"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    WriteScript(Script("ARCHIVE.ZIP", c.fileSize, c.diskCount));
    auto options = Options("C:\\DEST\r");
    options.freeMemory = c.freeMemory;
    Outcome run = RunInstaller(std::move(options));
    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_EQ(run.result.rows[0], std::string("Erreur lors de ") + c.action + " :");
    EXPECT_EQ(run.result.rows[1], std::string("└> ") + c.message + ".");
    EXPECT_EQ(run.currentDirectory, "A:\\");
  }
  // The floppy count and the size are refused before anything is created.
  for (const auto& script : {Script("ARCHIVE.ZIP", 30000, 0), Script("ARCHIVE.ZIP", -1, 2)}) {
    // Only the script changes; the floppies are still those of the last MakeSet above.
    WriteScript(script);
    // Cleared so that a file left by an earlier run cannot be taken for one created by this run.
    std::filesystem::remove_all(Dest());
    RunInstaller(Options("C:\\DEST\r"));
    EXPECT_FALSE(DestHas("ARCHIVE.ZIP"));
  }
}

// A bad record is reported on the screen but is not fatal: the run goes on with the script as if
// no record were there.
TEST_F(InstallerTest, RejectedRecordsInTheDestinationLeaveTheScriptInUse) {
  struct Case {
    const char* name;
    std::function<std::string(std::string)> change;  // of a sound record
    const char* message;
  };
  const Case kCases[] = {
      {"353 bytes", [](std::string b) { return b.substr(0, 353); }, "Taille incorrecte"},
      {"355 bytes", [](std::string b) { return b + '\0'; }, "Taille incorrecte"},
      {"lower-case signature", [](std::string b) { return b.replace(0, 3, "qvz"); }, "Signature incorrecte"},
      {"version 04", [](std::string b) { return b.replace(3, 2, "04"); }, "Version incorrecte"},
      {"name with a directory", [](std::string b) { return b.replace(5, 8, "\x07..\\X.ZI"); }, "Nom du fichier incorrect"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without this, the ARCHIVE.ZIP of the round before could satisfy the content check at the
    // end.
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    installer::InstallBackup record;
    record.signature = files::kSignature;
    record.version = files::kVersion;
    // Name, size and floppy count all differ from the script's, so a record used by mistake would
    // show in the results.
    record.fileName = ShortString("OTHER.ZIP");
    record.fileSize = 5;
    record.diskCount = 1;
    drives.WriteFile("c/DEST/crash.crh", c.change(Bytes(record.Serialize())));
    // The key script ends at the prompt for floppy 2.
    Outcome run = RunInstaller(Options(std::string("C:\\DEST\r") + kQuiet), 1);
    // Running out of keys gives 255, which tells a run still waiting at a prompt from a fatal
    // report (1) and a normal end (0).
    EXPECT_EQ(run.result.exitCode, 255);
    const int row = RowOf(run.result, "Lit le fichier de sauvegarde de l'installation : ");
    ASSERT_GE(row, 0) << run.result.Text();
    EXPECT_EQ(run.result.rows[row], std::string("Lit le fichier de sauvegarde de l'installation : ") + c.message);
    // The label takes columns 0 to 48, so column 49 is the first letter of the reason.
    EXPECT_EQ(run.result.AttrAt(49, static_cast<std::size_t>(row)), 0x0C);
    EXPECT_EQ(run.result.rows[row - 1], "Cherche une sauvegarde d'installation échouée ... trouvée !");
    EXPECT_TRUE(run.result.Shows("Crée le fichier 'ARCHIVE.ZIP' : OK"));
    // Exactly the first slice has been joined, from its start: the script's file, not the 5 bytes
    // of OTHER.ZIP.
    EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data.substr(0, 10000));
  }
}

TEST_F(InstallerTest, RejectedRecordInTheStartDirectoryFallsBackToTheScript) {
  MakeSet({10000, 20000});
  installer::InstallBackup record;
  record.signature = files::kSignature;
  record.version = files::kVersion;
  // Signature and version are good, which leaves the name as the reason to refuse this record.
  record.fileName = ShortString("..");
  record.fileSize = 5;
  record.diskCount = 1;
  // Started from a copy of the first floppy on the hard disk (a record on a floppy is refused).
  drives.WriteFile("c/START/install.tdx", drives.ReadFile(Disk(1) + "/install.tdx"));
  drives.WriteFile("c/START/crash.crh", Bytes(record.Serialize()));
  // Ends while the destination is asked for: the script's data are on the screen.
  Outcome run = RunInstaller(Options("", drives.driveC + "/START"));
  EXPECT_EQ(run.result.exitCode, 255);
  // The record would have shown "..", 5 bytes and 1 floppy in these rows.
  EXPECT_EQ(run.result.rows[5], "Nom                    : ARCHIVE.ZIP");
  EXPECT_EQ(run.result.rows[6], "Taille                 : 30000 octets");
  EXPECT_EQ(run.result.rows[7], "Nombre de disquette    : 2");
  // A record accepted in the start directory makes that directory the destination and skips this
  // question, so seeing it confirms the fallback.
  EXPECT_EQ(run.result.rows[8], "Entrez le répertoire destination (tapez entrée pour quitter) :");
}

}  // namespace
}  // namespace installer_test
