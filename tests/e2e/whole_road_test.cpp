// The whole road of a 3 MB file in a real terminal, as a person types it: cut onto the floppy
// box with F12 between floppies, installed from the first floppy into a new folder, stopped at
// the prompt for floppy 2 to resume later, resumed from the destination, finished, and the
// rebuilt file compared with the original.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/sandbox.h"
#include "e2e/styled_screen.h"
#include "e2e/terminal_checks.h"
#include "e2e/tmux_pane.h"

namespace e2e {
namespace {

// Drives the splitter and then the installer through a shell in a tmux pane, over a sandbox folder
// that holds the drives and the box of floppies. Programs are started by a line from Started,
// whose end marker carries the exit code, and the test waits for a known text before it answers a
// prompt. Each phase feeds the next: the installer reads the splitter's slices, and the stopped
// installation leaves the save that the resumed run picks up. Colours are checked on snapshots as
// text-mode attributes, background in the high hex digit and foreground in the low one.
constexpr std::size_t kSourceSize = 3 * 1024 * 1024;

// A command line that shows how the program ended, with a marker the typed line cannot match.
std::string Started(const std::string& folder, const std::string& command, const std::string& tag) {
  // The typed line shows the tag followed by =$?, so a wait for the tag with a digit, such as
  // FIN-RAPPORT=1, matches only what echo prints. The clear removes the texts of the previous run,
  // which a wait could otherwise take for new ones. If cd fails, the command is skipped and the
  // marker shows the status of cd. The folder is not quoted, so its path must hold no spaces.
  return "clear; cd " + folder + " && " + command + "; echo " + tag + "=$?";
}

// The total progress line: "Avancement total : 0NN% ███░░░ ...": the leading zero light blue,
// the figures yellow, the done part of the bar light green, the rest light grey.
void ExpectTotalLineColours(const StyledScreen& screen) {
  std::size_t row = 0, column = 0;
  // A failed ASSERT here leaves only this function; the calling test goes on.
  ASSERT_TRUE(screen.Find("Avancement total : 0", row, column));
  // "Avancement total : " is 19 columns wide, so percent is the column of the leading zero. In
  // "0NN% " the last figure then lies at +2 and the bar begins at +5.
  std::size_t percent = column + 19;
  EXPECT_EQ(screen.AttributeAt(row, percent), 0x09) << "placeholder zero";
  EXPECT_EQ(screen.AttributeAt(row, percent + 2), 0x0E) << "percentage figure";
  std::size_t bar = percent + 5;
  EXPECT_EQ(screen.rows()[row][bar].glyph, "█");
  EXPECT_EQ(screen.AttributeAt(row, bar), 0x0A) << "done part of the bar";
  // Column 42 of the bar must still be empty, so this function fits only a screen where the work
  // is well short of its end, as after the first floppy of three.
  EXPECT_EQ(screen.rows()[row][bar + 42].glyph, "░");
  EXPECT_EQ(screen.AttributeAt(row, bar + 42), 0x07) << "part of the bar still to do";
}

TEST(WholeRoad, ThreeMegabytesCutStoppedResumedAndRebuiltInATerminal) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed: the terminal road needs it";
  Sandbox sandbox;
  // Kept in memory for the whole test: the slices, the rebuilt file and the untouched original are
  // all compared with it.
  const std::string source = PatternBytes(kSourceSize, 1);
  const std::string sourcePath = sandbox.data + "/big.bin";
  WriteHostFile(sourcePath, source);
  // Taken after big.bin is written, so the source does not count as a change, and before any
  // program runs.
  const Listing before = ListTree(sandbox.root);

  TmuxPane pane(sandbox.scratch, sandbox.driveC, sandbox.Environment());
  ASSERT_TRUE(pane.started()) << "tmux did not start a shell";
  // The terminal modes before the first program are the reference for each ExpectTerminalUsable
  // below, which follows the end of every run.
  const std::string modes = TerminalModes(pane);
  ASSERT_FALSE(modes.empty());

  // Started where no installer lies: the fatal report, in its colours, stays on the screen.
  pane.Run(Started(sandbox.driveC, TRONSEK_BIN " " + sourcePath, "FIN-RAPPORT"));
  // The marker checks the exit code as well: any other code than 1 never shows this text and the
  // wait fails.
  ASSERT_TRUE(pane.WaitFor("FIN-RAPPORT=1")) << pane.Screen();
  {
    StyledScreen report(pane.StyledScreen());
    EXPECT_TRUE(report.AllIn("Erreur lors de initialisation :", 0x0C));
    EXPECT_EQ(report.AttributeOf("└> "), 0x0F);
    EXPECT_TRUE(report.AllIn("Programme d'installation introuvable.", 0x07));
    EXPECT_TRUE(report.AllIn("(Nom du fichier : install.exe)", 0x0D));
  }
  ExpectTerminalUsable(pane, modes);

  // The splitter, from the folder of the installer.
  pane.Run(Started(sandbox.tools, TRONSEK_BIN " " + sourcePath, "FIN-DECOUPE"));
  ASSERT_TRUE(pane.WaitFor("Entrez le nom de l'installation (tapez echape pour quitter) :")) << pane.Screen();
  std::string screen = pane.Screen();
  // 3 * 1024 * 1024 = 3145728, the size that the installer must show again from its script.
  EXPECT_TRUE(Holds(screen, "Taille     : 3145728 octets"));
  EXPECT_TRUE(Holds(screen, "Disquettes nécessaires : 3 disquettes"));
  EXPECT_TRUE(Holds(screen, " A: disk001    F11: disquette précédente  F12: disquette suivante")) << screen;
  pane.Type("Archive de test");
  // Waits until the typed name is on the screen, so that the colour is read from a filled field
  // and Enter comes after the last letter.
  ASSERT_TRUE(pane.WaitFor("Installation Archive de test"));
  EXPECT_EQ(StyledScreen(pane.StyledScreen()).AttributeOf("Archive de test"), 0x2F) << "the edit field";
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Ces informations sont-elles exactes ?"));
  EXPECT_TRUE(StyledScreen(pane.StyledScreen()).AllIn("Ces informations sont-elles exactes ?", 0x0F));
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Veuillez insérer la disquette n°1, puis enfoncez une touche.")) << pane.Screen();
  {
    StyledScreen prompt(pane.StyledScreen());
    EXPECT_TRUE(prompt.AllIn("[ Découpe des fichiers sur le disque dur ]", 0x3F));
    EXPECT_TRUE(prompt.AllIn("Veuillez insérer la disquette n°", 0x2F));
    EXPECT_EQ(prompt.AttributeOf("1, puis enfoncez"), 0x2E);
  }
  // No InsertFloppy before this key: the status row already showed disk001 in A:. Floppies 2 and 3
  // must be inserted before their Enter.
  pane.Press({"Enter"});
  // The prompt for floppy 2 means that floppy 1 is finished, so the script, the installer copy and
  // the first slice must all be reported by now.
  ASSERT_TRUE(pane.WaitFor("Veuillez insérer la disquette n°2")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_TRUE(Holds(screen, "Crée le script d'installation : terminé"));
  EXPECT_TRUE(Holds(screen, "Copie le programme d'installation : terminé"));
  EXPECT_TRUE(Holds(screen, "Crée le fichier 'big.000' : terminé"));
  {
    StyledScreen done(pane.StyledScreen());
    EXPECT_EQ(done.AttributeOf("big.000"), 0x0A);
    EXPECT_TRUE(done.AllIn("terminé", 0x0F, true));
  }
  ASSERT_TRUE(InsertFloppy(pane, 2));
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Veuillez insérer la disquette n°3")) << pane.Screen();
  ASSERT_TRUE(InsertFloppy(pane, 3));
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("FIN-DECOUPE=0")) << pane.Screen();
  EXPECT_TRUE(Holds(pane.Screen(), "Crée le fichier 'big.002' : terminé"));
  EXPECT_TRUE(StyledScreen(pane.StyledScreen()).AllIn("Tronsek", 0x1F, true));
  ExpectTerminalUsable(pane, modes);

  // The slices are joined in the order of their numbers, each read from its own floppy.
  const std::string slices = ReadHostFile(sandbox.box + "/disk001/big.000") + ReadHostFile(sandbox.box + "/disk002/big.001") +
                             ReadHostFile(sandbox.box + "/disk003/big.002");
  // Compared with == inside ASSERT_TRUE, because ASSERT_EQ would print megabytes of data on a
  // failure. It stops the test, since the installer would have nothing valid to rebuild from.
  ASSERT_TRUE(slices == source) << "the three slices do not make the file";
  // The size of one script record: 3 + 2 bytes of signature and version, 1 + 12 and 1 + 62 for the
  // two texts, 4 for the size and 2 for the disk count.
  EXPECT_EQ(FileSize(sandbox.box + "/disk001/install.tdx"), 87u);
  EXPECT_EQ(FileSize(sandbox.box + "/disk001/install.exe"), FileSize(sandbox.installer));

  // The installer, started on the first floppy, into a new folder; stopped at floppy 2.
  pane.Run(Started(sandbox.box + "/disk001", "./install.exe", "FIN-INSTALLATION"));
  ASSERT_TRUE(pane.WaitFor("Entrez le répertoire destination (tapez entrée pour quitter) :")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_TRUE(Holds(screen, "╗ Installation Archive de test ╔"));
  EXPECT_TRUE(Holds(screen, "Nom                    : big.bin"));
  EXPECT_TRUE(Holds(screen, "Taille                 : 3145728 octets"));
  EXPECT_TRUE(Holds(screen, "Nombre de disquette    : 3"));
  EXPECT_EQ(StyledScreen(pane.StyledScreen()).AttributeOf("╗ Installation"), 0x7F);
  // Typed without a closing backslash; the installer shows the folder with one added.
  pane.Type("C:\\jeux\\neuf");
  ASSERT_TRUE(pane.WaitFor("C:\\jeux\\neuf"));
  EXPECT_EQ(StyledScreen(pane.StyledScreen()).AttributeOf("C:\\jeux\\neuf"), 0x0A) << "typed on the green row";
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Insérez le disquette numéro 2, puis pressez une touche, SVP.")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_TRUE(Holds(screen, "Répertoire destination : C:\\jeux\\neuf\\"));
  EXPECT_TRUE(Holds(screen, "Crée le fichier 'big.bin' : OK"));
  EXPECT_TRUE(Holds(screen, "Ajoute le fichier 'big.000' : 100% "));
  {
    StyledScreen prompt(pane.StyledScreen());
    EXPECT_TRUE(prompt.AllIn("Insérez le disquette numéro ", 0x2F));
    EXPECT_EQ(prompt.AttributeOf("2, puis pressez"), 0x2E);
    // Checked at this prompt because one slice is done and two remain, so the bar has both a done
    // part and an empty part.
    ExpectTotalLineColours(prompt);
    EXPECT_TRUE(prompt.AllIn("terminé", 0x0F));
  }
  pane.Press({"Escape"});
  ASSERT_TRUE(pane.WaitFor("Voulez-vous reprendre l'installation plus tard (O/N) ?")) << pane.Screen();
  pane.Type("O");
  // Stopping to resume later is a normal end, so the exit code is 0.
  ASSERT_TRUE(pane.WaitFor("FIN-INSTALLATION=0")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_TRUE(Holds(screen, "(O/N) ? OUI !"));
  EXPECT_TRUE(Holds(screen, "Crée le fichier de sauvegarde de l'installation : OK"));
  EXPECT_TRUE(Holds(screen, "Copie le programme d'installation : terminé"));
  {
    StyledScreen resume(pane.StyledScreen());
    EXPECT_TRUE(resume.AllIn("Pour reprendre l'installation, entrez dans le répertoire :", 0x3F));
    EXPECT_TRUE(resume.AllIn("C:\\jeux\\neuf\\", 0x1E));
    EXPECT_TRUE(resume.AllIn("Et lancez 'install.exe'.", 0x3F));
    EXPECT_TRUE(resume.AllIn("Rassemblix", 0x1F));
  }
  ExpectTerminalUsable(pane, modes);
  const std::string destination = sandbox.driveC + "/jeux/neuf";
  EXPECT_EQ(FileSize(destination + "/crash.crh"), 354u);
  // Only the first slice has been added, so the unfinished big.bin is exactly as long as big.000.
  EXPECT_EQ(FileSize(destination + "/big.bin"), FileSize(sandbox.box + "/disk001/big.000"));
  EXPECT_EQ(ReadHostFile(destination + "/install.exe"), ReadHostFile(sandbox.installer));

  // Resumed from the destination with the installer copied there.
  pane.Run(Started(destination, "./install.exe", "FIN-REPRISE"));
  // The resumed run must go straight to floppy 2: the first slice is already in big.bin and the
  // folder comes from the save, so the question for it must not appear.
  ASSERT_TRUE(pane.WaitFor("Insérez le disquette numéro 2")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_TRUE(Holds(screen, "Cherche une sauvegarde d'installation échouée ... trouvée !")) << screen;
  EXPECT_FALSE(Holds(screen, "Entrez le répertoire destination"));
  ASSERT_TRUE(InsertFloppy(pane, 2));
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Insérez le disquette numéro 3")) << pane.Screen();
  ASSERT_TRUE(InsertFloppy(pane, 3));
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("--- Enfoncez une touche pour quitter ---")) << pane.Screen();
  {
    StyledScreen success(pane.StyledScreen());
    EXPECT_TRUE(success.AllIn("Installation réussie, le fichier '", 0x3F));
    EXPECT_TRUE(success.AllIn("big.bin", 0x3E));
    EXPECT_TRUE(success.AllIn("dans le répertoire '", 0x3F));
    EXPECT_TRUE(success.AllIn("C:\\jeux\\neuf", 0x3E));
    EXPECT_EQ(success.AttributeOf("--- Enfoncez une touche pour quitter ---"), 0x09);
  }
  // The program waits for this last key, so the exit marker cannot appear before it.
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("FIN-REPRISE=0")) << pane.Screen();
  EXPECT_TRUE(Holds(pane.Screen(), "Efface la sauvegarde de l'installation échouée : supprimée"));
  ExpectTerminalUsable(pane, modes);

  EXPECT_TRUE(ReadHostFile(destination + "/big.bin") == source) << "the rebuilt file differs from the original";
  // A save left behind would make a later start in this folder find an installation to resume.
  EXPECT_FALSE(std::filesystem::exists(destination + "/crash.crh"));
  EXPECT_TRUE(ReadHostFile(sourcePath) == source) << "the original was changed";
  // Written: the floppies of the box and the destination; nothing else anywhere.
  EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"box/", "c/jeux"}), "");
}

}  // namespace
}  // namespace e2e
