// The floppy taken out of the box in the middle of a slice copy and put back, acting at the
// prompts in a real terminal: the copy must notice, ask to retry, and end with a whole slice.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/sandbox.h"
#include "e2e/styled_screen.h"
#include "e2e/terminal_checks.h"
#include "e2e/tmux_pane.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

TEST(RemovedFloppy, FolderTakenAwayDuringACopyAndPutBackGivesAWholeSlice) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed: this fault is acted on in a terminal";
  Sandbox sandbox;
  const std::string source = PatternBytes(2000000, 9);
  const std::string sourcePath = sandbox.data + "/big.bin";
  WriteHostFile(sourcePath, source);
  const Listing before = ListTree(sandbox.root);
  TmuxPane pane(sandbox.scratch, sandbox.tools, sandbox.Environment());
  ASSERT_TRUE(pane.started());
  const std::string modes = TerminalModes(pane);

  pane.Run("clear; " TRONSEK_BIN " " + sourcePath + "; echo FIN=$?");
  ASSERT_TRUE(pane.WaitFor("Entrez le nom de l'installation")) << pane.Screen();
  pane.Run("Essai");
  ASSERT_TRUE(pane.WaitFor("Ces informations sont-elles exactes ?"));
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Veuillez insérer la disquette n°1"));
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Veuillez insérer la disquette n°2")) << pane.Screen();
  ASSERT_TRUE(InsertFloppy(pane, 2));
  // Enter and a second key in one go: the copy's poll takes the second one after a block.
  pane.Press({"Enter", "x"});
  ASSERT_TRUE(pane.WaitFor("Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation.")) << pane.Screen();
  const std::string floppy = sandbox.box + "/disk002", away = sandbox.scratch + "/disk002";
  fs::rename(floppy, away);
  pane.Type("n");
  bool noticed = pane.WaitFor("Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.");
  EXPECT_TRUE(noticed) << "writing onto a floppy that was taken away went on unnoticed:\n" << pane.Screen();
  if (noticed) {
    EXPECT_TRUE(StyledScreen(pane.StyledScreen()).AllIn("Erreur d'écriture.", 0x6E));
    fs::rename(away, floppy);
    pane.Press({"Enter"});
  }
  ASSERT_TRUE(pane.WaitFor("FIN=")) << pane.Screen();
  if (!noticed) fs::rename(away, floppy);
  EXPECT_TRUE(pane.WaitFor("FIN=0")) << pane.Screen();
  EXPECT_TRUE(Holds(pane.Screen(), "Crée le fichier 'big.001' : terminé"));
  ExpectTerminalUsable(pane, modes);

  const std::string slices = ReadHostFile(sandbox.box + "/disk001/big.000") + ReadHostFile(floppy + "/big.001");
  EXPECT_TRUE(slices == source) << "the slices do not make the file";
  EXPECT_TRUE(ReadHostFile(sourcePath) == source);
  EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"box/"}), "");
}

}  // namespace
}  // namespace e2e
