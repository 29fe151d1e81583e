// Installations that run from the first floppy to the end, and what happens to a file of the
// same name already in the destination.
#include "installer_fixture.h"

namespace installer_test {
namespace {

TEST_F(InstallerTest, FreshInstallThreeLevelsDeepAcrossTwoFloppies) {
  MakeSet({10000, 20000});
  const std::string keys = std::string("C:\\JEUX\\SUB\\DEEP\r") + kQuiet + kF12 + " " + kQuiet + " ";
  Outcome run = RunInstaller(Options(keys));

  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(drives.ReadFile("c/JEUX/SUB/DEEP/ARCHIVE.ZIP"), data);
  EXPECT_EQ(run.currentDirectory, "A:\\");

  // The screen while the installer waits for floppy 2: one line per level created, each naming
  // the directory it was created in, and the prompt.
  ASSERT_GE(run.traced.size(), 2u);
  const std::string& prompt = run.traced[1];
  EXPECT_NE(prompt.find("Crée le répertoire 'JEUX' dans 'C:\\'.\n"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("Crée le répertoire 'SUB' dans 'C:\\JEUX'.\n"), std::string::npos);
  EXPECT_NE(prompt.find("Crée le répertoire 'DEEP' dans 'C:\\JEUX\\SUB'.\n"), std::string::npos);
  EXPECT_NE(prompt.find("Répertoire destination : C:\\JEUX\\SUB\\DEEP\\\n"), std::string::npos);
  EXPECT_NE(prompt.find("Cherche une sauvegarde d'installation échouée ... aucune"), std::string::npos);
  EXPECT_NE(prompt.find("Crée le fichier 'ARCHIVE.ZIP' : OK"), std::string::npos);
  EXPECT_NE(prompt.find("Ajoute le fichier 'ARCHIVE.000' : 100% "), std::string::npos);
  EXPECT_NE(prompt.find("terminé"), std::string::npos);
  EXPECT_NE(prompt.find("Insérez le disquette numéro 2, puis pressez une touche, SVP."), std::string::npos);

  // Success screen: both lines centred on the band, the name and the directory in yellow.
  const auto& r = run.result;
  const std::string line1 = "Installation réussie, le fichier 'ARCHIVE.ZIP' a été reconstruit avec succès";
  EXPECT_EQ(r.rows[3], "██" + line1 + "██");
  EXPECT_EQ(r.AttrAt(2, 3), 0x3F);
  EXPECT_EQ(r.CharAt(36, 3), 'A');
  EXPECT_EQ(r.AttrAt(36, 3), 0x3E);
  EXPECT_EQ(r.AttrAt(47, 3), 0x3F);
  const std::string blocks21 = "█████████████████████";
  EXPECT_EQ(r.rows[4], blocks21 + "dans le répertoire 'C:\\JEUX\\SUB\\DEEP'." + blocks21);
  EXPECT_EQ(r.AttrAt(41, 4), 0x3E);
  EXPECT_EQ(r.AttrAt(0, 0), 0x07);
  EXPECT_EQ(r.CharAt(32, 0), 0xB0);
  EXPECT_EQ(r.AttrAt(32, 0), 0x03);

  // No record was left, so the banner starts right on row 10.
  EXPECT_EQ(r.rows[10], "Rassemblix v0.5.5");
  EXPECT_EQ(r.AttrAt(0, 10), 0x1F);
  EXPECT_EQ(r.AttrAt(11, 10), 0x17);
  EXPECT_EQ(r.AttrAt(12, 10), 0x1E);
  EXPECT_EQ(r.rows[11].rfind("Créateur: ", 0), 0u);
  EXPECT_GT(r.rows[11].size(), 11u);
  EXPECT_EQ(r.AttrAt(10, 11), 0x0A);
  EXPECT_EQ(r.rows[12].rfind("Email   : ", 0), 0u);
  EXPECT_EQ(r.rows[13].rfind("Sources : ", 0), 0u);
  EXPECT_FALSE(drives.Exists("c/JEUX/SUB/DEEP/crash.crh"));
}

TEST_F(InstallerTest, RetriedBlocksAfterPartialTransfersRebuildTheSameBytes) {
  struct Case {
    const char* name;
    platform::DosOp op;
    const char* file;  // host name the failure hits
    int failingCall;
  };
  const Case kCases[] = {
      {"partial read", platform::DosOp::kRead, "ARCHIVE.000", 2},
      {"partial write", platform::DosOp::kWrite, "ARCHIVE.ZIP", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    auto options = Options(std::string("C:\\DEST\r") + kQuiet + "  " + kQuiet + kF12 + " " + kQuiet + " ");
    options.freeMemory = 4096;
    int calls = 0;
    auto fault = [&](platform::DosOp op, const std::string& path) {
      platform::FaultResult f;
      if (op == c.op && path.ends_with(c.file) && ++calls == c.failingCall) f.shortCount = 100;
      return f;
    };
    Outcome run = RunInstaller(std::move(options), 1, fault);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
    const std::string message = c.op == platform::DosOp::kRead
                                    ? "Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter."
                                    : "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.";
    EXPECT_TRUE(run.TracedShows(message));
  }
}

TEST_F(InstallerTest, ExistingFileInTheDestination) {
  struct Case {
    const char* name;
    std::size_t existingSize;
    char key;
    bool replaced;
  };
  constexpr Case kCases[] = {
      {"same size, R", 30000, 'R', true},      {"same size, r", 30000, 'r', true},
      {"same size, Enter", 30000, '\r', false}, {"same size, Escape", 30000, kEscape, false},
      {"other size, any key", 5, 'x', true},    {"other size, Escape", 5, kEscape, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeSet({30000});
    const std::string existing(c.existingSize, 'z');
    drives.WriteFile("c/DEST/ARCHIVE.ZIP", existing);
    Outcome run = RunInstaller(Options(std::string("C:\\DEST\r") + c.key + kQuiet + " "));
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(DestFile("ARCHIVE.ZIP"), c.replaced ? data : existing);
    ASSERT_FALSE(run.traced.empty());
    const std::string& question = run.traced[1];
    EXPECT_NE(question.find("Le fichier 'ARCHIVE.ZIP' existe déjà dans le répertoire destination."), std::string::npos);
    if (c.existingSize == data.size()) {
      EXPECT_NE(question.find("touche pour quitter ou la touche 'R' pour le remplacer."), std::string::npos);
    } else {
      EXPECT_NE(question.find("différente. Enfoncez une touche pour le remplacer ou echape pour quitter."), std::string::npos);
    }
    if (c.replaced) {
      EXPECT_TRUE(run.result.Shows("Installation réussie"));
    } else {
      // The screen is cleared and the banner is the first thing on it.
      EXPECT_EQ(run.result.rows[0], "Rassemblix v0.5.5");
    }
    EXPECT_EQ(run.currentDirectory, "A:\\");
  }
}

TEST_F(InstallerTest, ReplacedFileLineTakesThePlaceOfTheQuestion) {
  MakeSet({10000, 20000});
  drives.WriteFile("c/DEST/ARCHIVE.ZIP", "old");
  // Stops at the prompt for floppy 2 (the key script ends there).
  Outcome run = RunInstaller(Options(std::string("C:\\DEST\r") + "x" + kQuiet));
  EXPECT_EQ(run.result.exitCode, 255);
  const int row = RowOf(run.result, "Remplace le fichier 'ARCHIVE.ZIP' : OK");
  ASSERT_GT(row, 0);
  EXPECT_EQ(run.result.rows[row - 1], "[ Installation ]");
  EXPECT_EQ(run.result.rows[row + 1], "");
  EXPECT_EQ(run.result.rows[row + 2].rfind("Avancement total : ", 0), 0u);
}

TEST_F(InstallerTest, EmptyScriptFileSizeEndsWithoutDividingByZero) {
  drives.WriteFile(Disk(1) + "/ARCHIVE.000", "");
  WriteScript(Script("ARCHIVE.ZIP", 0, 1));
  Outcome run = RunInstaller(Options(std::string("C:\\DEST\r") + kQuiet + " "));
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_TRUE(DestHas("ARCHIVE.ZIP"));
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), "");
  EXPECT_TRUE(run.result.Shows("Installation réussie"));
}

TEST_F(InstallerTest, DestinationAnswers) {
  MakeSet({10000, 20000});
  // Blanks only: the user leaves.
  Outcome blank = RunInstaller(Options(" \t \r"));
  EXPECT_EQ(blank.result.exitCode, 0);
  EXPECT_TRUE(blank.result.Shows("Rassemblix v0.5.5"));
  EXPECT_EQ(blank.currentDirectory, "A:\\");
  // A path DOS could not hold.
  Outcome wrong = RunInstaller(Options("C:\\MES JEUX\r"));
  EXPECT_EQ(wrong.result.exitCode, 1);
  EXPECT_EQ(wrong.result.rows[0], "Erreur lors de la capture du répertoire :");
  EXPECT_EQ(wrong.result.rows[1], "└> Caractère incorrecte : ' '.");
  EXPECT_FALSE(drives.Exists("c/MES JEUX"));
  // A Tab typed inside the path is kept and refused, not dropped (C:\AB\ would be created).
  Outcome tab = RunInstaller(Options("C:\\A\tB\\\r"));
  EXPECT_EQ(tab.result.exitCode, 1);
  EXPECT_EQ(tab.result.rows[1], "└> Caractère incorrecte : '○'.");
  EXPECT_FALSE(drives.Exists("c/AB"));
  // An existing destination typed with blanks around it and in lower case: no level is created.
  std::filesystem::create_directories(Dest());
  Outcome existing = RunInstaller(Options(std::string("  c:\\dest  \r") + kQuiet + kF12 + " " + kQuiet + " "), 1);
  EXPECT_EQ(existing.result.exitCode, 0);
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
  ASSERT_GE(existing.traced.size(), 2u);
  EXPECT_NE(existing.traced[1].find("Répertoire destination : c:\\dest\\\n"), std::string::npos);
  EXPECT_EQ(existing.traced[1].find("Crée le répertoire"), std::string::npos);
}

}  // namespace
}  // namespace installer_test
