// Where the join draws its lines, and how its prompts leave the screen and the files.
#include "installer_fixture.h"

namespace installer_test {
namespace {

TEST_F(InstallerTest, ProgressLinesMakeRoomAtTheBottom) {
  struct Case {
    const char* destination;
    int scrolled;  // rows the screen moves up before the total line
    int totalRow;
  };
  // Each level created adds one row above the progress lines: the cursor stands on row 15, 19
  // or 22 before the total line.
  const Case kCases[] = {
      {"C:\\DEST", 0, 15},
      {"C:\\A\\B\\C\\D\\E", 2, 18},
      {"C:\\A\\B\\C\\D\\E\\F\\G\\H", 5, 18},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.destination);
    std::filesystem::remove_all(drives.driveC + "/A");
    std::filesystem::remove_all(Dest());
    MakeSet({10000, 20000});
    // The key script ends at the prompt for floppy 2.
    Outcome run = RunInstaller(Options(std::string(c.destination) + "\r" + kQuiet));
    ASSERT_EQ(run.result.exitCode, 255);
    const auto& rows = run.result.rows;
    EXPECT_EQ(RowOf(run.result, "Nombre de disquette    : 2"), 7 - c.scrolled);
    // The row the cursor stood on moves up to row 17, just above the total line.
    EXPECT_EQ(RowOf(run.result, "Crée le fichier 'ARCHIVE.ZIP' : OK"), c.totalRow - 2 - (c.scrolled > 0 ? 1 : 0));
    EXPECT_EQ(rows[c.totalRow - 1], "");
    EXPECT_EQ(rows[c.totalRow].rfind("Avancement total : 000% ░", 0), 0u);
    EXPECT_EQ(rows[c.totalRow + 2].rfind("Ajoute le fichier 'ARCHIVE.000' : 100% █", 0), 0u);
    EXPECT_EQ(rows[c.totalRow + 4], "Insérez le disquette numéro 2, puis pressez une touche, SVP.");
  }
}

// A quit confirmation answered n, then a read that fails once: the retry that succeeds still
// waits for a key, and an Escape given then does not stop the join. Both prompts give the
// screen back as it was.
TEST_F(InstallerTest, PromptsThatLetTheJoinGoOn) {
  MakeSet({10000, 20000});
  auto options = Options(std::string("C:\\DEST\r") + kEscape + "n" + kQuiet + " " + kEscape + kQuiet + kF12 + " " +
                         kQuiet + " ");
  options.freeMemory = 4096;
  int reads = 0;
  auto fault = [&](platform::DosOp op, const std::string& path) {
    platform::FaultResult f;
    if (op == platform::DosOp::kRead && path.ends_with("ARCHIVE.000") && ++reads == 2) f.error = 21;
    return f;
  };
  Outcome run = RunInstaller(std::move(options), 1, fault);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
  EXPECT_FALSE(DestHas("crash.crh"));
  EXPECT_TRUE(run.TracedShows("Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation."));
  auto screenWith = [&run](const std::string& shown, const std::string& hidden) {
    for (const auto& screen : run.traced)
      if (screen.find(shown) != std::string::npos && screen.find(hidden) == std::string::npos) return screen;
    return std::string();
  };
  // The key after the successful attempt: the reason line and the retry text are blanked.
  const std::string retryMessage = "Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter.\n";
  const std::string afterRetry = screenWith(retryMessage, "└>");
  EXPECT_NE(afterRetry.find(retryMessage + "\n"), std::string::npos) << afterRetry;
  EXPECT_EQ(afterRetry.find("Nouvel essai"), std::string::npos);
  // Nothing of either prompt is left beside the next one on the same row.
  const std::string floppy2 = screenWith("Insérez le disquette numéro 2, puis pressez une touche, SVP.\n", "Erreur");
  EXPECT_FALSE(floppy2.empty());
  EXPECT_EQ(floppy2.find("quitter"), std::string::npos);
}

TEST_F(InstallerTest, EscapeAtThePromptForTheFirstFloppyKeepsTheEmptyFile) {
  MakeSet({10000, 20000});
  // Started from a copy of the script on the hard disk, with floppy 2 in the drive.
  drives.WriteFile("c/SRC/install.tdx", drives.ReadFile(Disk(1) + "/install.tdx"));
  Outcome run = RunInstaller(Options(std::string("C:\\DEST\r") + kQuiet + kEscape, drives.driveC + "/SRC"), 2);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_TRUE(run.TracedShows("Insérez le disquette numéro 1, puis pressez une touche, SVP."));
  EXPECT_EQ(run.result.rows[0], "Rassemblix v0.5.5");  // no resume question: the screen is cleared
  EXPECT_TRUE(DestHas("ARCHIVE.ZIP"));
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), "");
  EXPECT_FALSE(DestHas("crash.crh"));
  EXPECT_EQ(run.currentDirectory, "C:\\SRC");
}

TEST_F(InstallerTest, ResumeWithoutTheDestinationFileStartsAgain) {
  MakeSet({10000, 20000});
  ASSERT_EQ(RunInstaller(Options(std::string("C:\\DEST\r") + kQuiet + kEscape + "O"), 1).result.exitCode, 0);
  std::filesystem::remove(Dest("ARCHIVE.ZIP"));
  Outcome run = RunInstaller(Options(std::string() + kF12 + " " + kQuiet + " ", Dest()), 1);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(DestFile("ARCHIVE.ZIP"), data);
  EXPECT_FALSE(DestHas("crash.crh"));
  ASSERT_FALSE(run.traced.empty());
  const std::string& start = run.traced[0];
  EXPECT_NE(start.find("Tente de continuer l'installation stoppée : Fichier 'ARCHIVE.ZIP' introuvable\n"
                       "Recommence l'installation au point de départ.\n"
                       "Crée le fichier 'ARCHIVE.ZIP' : OK\n"),
            std::string::npos)
      << start;
}

}  // namespace
}  // namespace installer_test
