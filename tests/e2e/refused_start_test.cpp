// Starts that the platform refuses before the program runs: a command-line name that is not
// cp437, a path on no drive, wrong drive settings, a floppy box that cannot be made. Each gives
// one clear line on standard error and exit code 1, and nothing is written outside the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/sandbox.h"

namespace e2e {
namespace {

struct RefusedStart {
  const char* what;
  std::string argument;
  std::vector<std::string> environment;
  std::string message;
};

TEST(RefusedStart, OneClearLineAndNothingWritten) {
  Sandbox sandbox;
  WriteHostFile(sandbox.At("c/file"), "x");
  const std::vector<RefusedStart> cases = {
      {"bytes that are not UTF-8", "big\xFF.dat", {}, "tronsek: nom impossible à écrire en page de codes 437 : big\\xFF.dat\n"},
      {"a character cp437 lacks", "日.zip", {}, "tronsek: nom impossible à écrire en page de codes 437 : 日.zip\n"},
      {"a path on no drive", "/nowhere/big.zip", {},
       "tronsek: aucun lecteur ne contient ce chemin (TRONSEK_DRIVE_<lettre>) : /nowhere/big.zip\n"},
      {"a relative drive folder", "x", {"TRONSEK_DRIVE_D=relative"}, "tronsek: TRONSEK_DRIVE_D : « relative » n'est pas un chemin absolu\n"},
      {"a drive that is a file", "x", {"TRONSEK_DRIVE_D=" + sandbox.At("c/file")},
       "tronsek: TRONSEK_DRIVE_D : « " + sandbox.At("c/file") + " » n'est pas un dossier\n"},
      {"no letter", "x", {"TRONSEK_DRIVE_DD=/"},
       "tronsek: TRONSEK_DRIVE_DD : nom de lecteur inconnu (TRONSEK_DRIVE_ suivi d'une lettre de A à Z)\n"},
      {"a box under a file", "x", {"TRONSEK_FLOPPIES=" + sandbox.At("c/file/box")},
       "tronsek: TRONSEK_FLOPPIES : impossible de créer la boîte à disquettes « " + sandbox.At("c/file/box") +
           " » (un élément du chemin n'est pas un dossier)\n"},
      {"a lock folder under a file", "x", {"TRONSEK_DRIVE_A=" + sandbox.At("floppy"), "TRONSEK_LOCKS=" + sandbox.At("c/file/verrous")},
       "tronsek: TRONSEK_LOCKS : impossible d'y créer un verrou\n"},
      // An image that is no floppy, refused in French only, before anything is written to it.
      {"an image of zeros", "x", {"TRONSEK_DRIVE_A=" + sandbox.At("c/zeros.img")},
       "tronsek: TRONSEK_DRIVE_A : « " + sandbox.At("c/zeros.img") + " » : ce n'est pas une disquette FAT12 (pas de secteur de démarrage)\n"},
  };
  WriteHostFile(sandbox.At("c/zeros.img"), std::string(1474560, '\0'));
  const Listing before = ListTree(sandbox.root);
  for (const RefusedStart& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run(TRONSEK_BIN, {c.argument}, sandbox.driveC, sandbox.Environment(c.environment), sandbox.scratch);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.Output(), c.message);
  }
  // A sound drive table opens the box (its first floppy) before the argument is looked at.
  EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"box/"}), "");
}

}  // namespace
}  // namespace e2e
