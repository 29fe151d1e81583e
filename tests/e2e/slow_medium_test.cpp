// A slow floppy in a real terminal: what the installer writes before a slow open or read is on
// the screen while the call keeps it waiting, not only once the call is over, however soon after
// the last frame it was written (the first block of a new slice, the percentage of the second). The installer is
// the slow one of tests/slow_installer, started from the first floppy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "e2e/scripted_run.h"
#include "e2e/tmux_pane.h"

namespace e2e {
namespace {

TEST(SlowMedium, TheTextWrittenBeforeASlowCallIsShownWhileItWaits) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed: the terminal runs need it";
  struct Case {
    const char* slow;     // TRONSEK_TEST_SLOW of the slow installer: every call held 3 s
    bool readFailsFirst;  // the first read fails, so that the retry's read is the slow one
    int shownBlocks;      // -1: `shown` as it is; else the new slice's line after that many blocks
    const char* shown;    // (the capture drops the blank that ends it)
  };
  const Case cases[] = {
      {"open big.001 3000", false, -1, "- Lit la disquette -"},
      {"read big.001 3000 1", true, -1, "- Nouvel essai -"},
      // The first block of a new slice, and the second: the line of that slice as it stands.
      {"read big.001 3000", false, 0, nullptr},
      {"read big.001 3000 0 1", false, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slow);
    Sandbox sandbox;
    // Floppy 2's slice is some 200 KB, several blocks, whatever the size of the installer that
    // shares floppy 1 (a sanitized build carries a small stand-in instead).
    const std::string source = PatternBytes(1457664 + 200000 - FileSize(sandbox.installer), 9);
    std::string failure;
    ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
    std::string shown = c.shown != nullptr ? c.shown : "";
    if (c.shownBlocks >= 0) {
      const auto slice = static_cast<std::uint64_t>(std::filesystem::file_size(sandbox.box + "/disk002/big.001"));
      const std::string percent = std::to_string(1000 + 65535u * static_cast<unsigned>(c.shownBlocks) * 100 / slice);
      shown = "Ajoute le fichier 'big.001' : " + percent.substr(1) + "%";
    }
    const std::string floppy1 = sandbox.box + "/disk001";
    TmuxPane pane(sandbox.scratch, floppy1, sandbox.Environment({std::string("TRONSEK_TEST_SLOW=") + c.slow}));
    ASSERT_TRUE(pane.started());
    pane.Run(std::string("clear; ") + SLOW_INSTALL_BIN + "; echo FIN=$?");
    ASSERT_TRUE(pane.WaitFor("Entrez le répertoire destination")) << pane.Screen();
    pane.Type("C:\\DEST\\");
    pane.Press({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Insérez le disquette numéro 2")) << pane.Screen();
    pane.Press({"F12"});
    ASSERT_TRUE(pane.WaitFor("A: disk002")) << pane.Screen();
    if (c.readFailsFirst) {
      pane.Press({"Enter"});
      ASSERT_TRUE(pane.WaitFor("Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter.")) << pane.Screen();
    }
    auto pressed = std::chrono::steady_clock::now();
    pane.Press({"Enter"});
    ASSERT_TRUE(pane.WaitFor(shown, Milliseconds(2500))) << "not shown during the slow call:\n" << pane.Screen();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, Milliseconds(2500));
    // The call ends and the installation goes on to its end.
    for (int keys = 0; keys < 3 && !pane.WaitFor("--- Enfoncez une touche pour quitter ---", Milliseconds(8000)); ++keys) {
      pane.Press({"Enter"});  // the retry asks for a key once it worked
    }
    ASSERT_TRUE(pane.WaitFor("--- Enfoncez une touche pour quitter ---")) << pane.Screen();
    pane.Press({"Enter"});
    ASSERT_TRUE(pane.WaitFor("FIN=0")) << pane.Screen();
    EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/DEST/big.bin") == source);
  }
}

}  // namespace
}  // namespace e2e
