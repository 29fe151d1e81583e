// The fatal report's screen, its cuts and exit codes, the two I/O checks, the clean-up hook, and
// the immediate stop.
#include <string>
#include <vector>

#include "files_fixture.h"
#include "support/cleanup_hook.h"

namespace files {
namespace {

// Runs the report and check functions of Files on a simulated machine and reads back the exit
// code, the rows, their colours and the cursor. Run gives -1 when the step returned instead of
// ending the program, which separates a passed check from a fatal one. Each test starts with old
// text on row 10, whose fate shows whether the screen was cleared. Clean-up hooks either count
// their runs or record the screen at the moment they are called, which fixes their place in the
// order of drawing.
std::string Repeat(char ch, std::size_t n) { return std::string(n, ch); }

class FatalReportTest : public FilesFixture {
 protected:
  void SetUp() override {
    // Something on the screen that the report must clear.
    con.SetCursorPos(0, 10);
    // Row 10 lies below the rows of a report, so only clearing can remove this text. The cursor
    // stays right behind it, which is where the immediate stop must go on writing.
    con.WriteText("ancien contenu"_t);
  }
};

TEST_F(FatalReportTest, LayoutColoursCutsAndExitCodes) {
  // Each length fills a row of 80 columns exactly: 15 + 63 + 2 for the heading, 3 + 76 + 1 for the
  // message, 1 + 78 + 1 for the detail and 10 + 68 + 2 for the file name. The capitals added
  // behind these texts in the cases must be cut away.
  const std::string a63 = Repeat('a', 63), m76 = Repeat('m', 76), d78 = Repeat('d', 78), f68 = Repeat('f', 68);
  struct Case {
    const char* what;
    std::function<void(Files&)> report;
    int exitCode;
    std::vector<std::string> rows;   // from the top; every other row is blank
    std::vector<std::string> attrs;  // of the same rows
    // One blank row stays between the text and the cursor: two rows of text give row 3, three give
    // row 4.
    int cursorRow;
  };
  // CheckIoInline joins the name to the action before the cut to 63. In the last case the action
  // takes 28 characters, the opening of the bracket 11 and the drive 3, which leaves 21 of the 37
  // N and no closing bracket.
  const Case cases[] = {
      {"missing installer, with detail",
       [](Files& f) {
         // The heading is 15 + 14 + 2 = 31 characters, hence 0C*31 and 07*49 for the rest of the
         // row.
         f.FatalReportWithDetail("initialisation"_t, "Programme d'installation introuvable"_t,
                                 "Nom du fichier : install.exe"_t);
       },
       1,
       {"Erreur lors de initialisation :", "└> Programme d'installation introuvable.", "(Nom du fichier : install.exe)"},
       {"0C*31 07*49", "0F*3 07*77", "0D*30 07*50", "07*80"},
       4},
      {"empty texts",
       [](Files& f) { f.FatalReportWithDetail(ShortString(), ShortString(), ShortString()); },
       1,
       {"Erreur lors de  :", "└> .", "()"},
       {"0C*17 07*63", "0F*3 07*77", "0D*2 07*78"},
       4},
      {"no detail, exit code as set",
       [](Files& f) {
         f.fatalExitCode = 42;
         f.FatalReport("la capture du répertoire"_t, "Aucun répertoire spécifié"_t);
       },
       42,
       {"Erreur lors de la capture du répertoire :", "└> Aucun répertoire spécifié."},
       {"0C*41 07*39", "0F*3 07*77", "07*80"},
       3},
      {"63-character action fills the row, 64 is cut",
       [a63](Files& f) { f.FatalReport(ShortString(a63 + "Z"), "Fichier introuvable"_t); },
       1,
       {"Erreur lors de " + a63 + " :", "└> Fichier introuvable."},
       {"0C*80", "0F*3 07*77", "07*80"},
       3},
      {"message cut to 76, detail to 78",
       [m76, d78](Files& f) {
         f.FatalReportWithDetail("copie"_t, ShortString(m76 + "MMMM"), ShortString(d78 + "DDDDDDDDDD"));
       },
       1,
       {"Erreur lors de copie :", "└> " + m76 + ".", "(" + d78 + ")"},
       {"0C*22 07*58", "0F*3 07*77", "0D*80", "07*80"},
       4},
      {"CheckIo: result as exit code, file name cut to 68",
       [a63, f68](Files& f) { f.CheckIo(2, files::Action(ShortString(a63 + "Z")), files::FileName(ShortString(f68 + "FF"))); },
       2,
       {"Erreur lors de " + a63 + " :", "└> Fichier introuvable.", "(fichier:'" + f68 + "')"},
       {"0C*80", "0F*3 07*77", "0D*80", "07*80"},
       4},
      {"CheckIo: creation refused",
       [](Files& f) { f.CheckIo(5, files::Action("création d'une tranche"_t), files::FileName("A:\\ARCHIVE.000"_t)); },
       5,
       {"Erreur lors de création d'une tranche :", "└> Accès refusé (protection contre écriture, par exemple).",
        "(fichier:'A:\\ARCHIVE.000')"},
       {"0C*39 07*41", "0F*3 07*77", "0D*26 07*54"},
       4},
      {"CheckIoInline: name in the heading, exit code 1",
       [](Files& f) { f.CheckIoInline(2, files::FileName("A:\\INSTALL.EXE"_t), files::Action("ouverture du source à copier"_t)); },
       1,
       {"Erreur lors de ouverture du source à copier (fichier 'A:\\INSTALL.EXE') :", "└> Fichier introuvable."},
       {"0C*72 07*8", "0F*3 07*77", "07*80"},
       3},
      {"CheckIoInline: a long name loses its end",
       [](Files& f) { f.CheckIoInline(152, files::FileName(ShortString("A:\\" + Repeat('N', 37))), files::Action("ouverture du source à copier"_t)); },
       1,
       {"Erreur lors de ouverture du source à copier (fichier 'A:\\" + Repeat('N', 21) + " :",
        "└> Unité de disque non prête ou occupée (aucun CD-Rom dans le lecteur?)."},
       {"0C*80", "0F*3 07*77", "07*80"},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one Files object and one of them sets 42, so the code is put back before
    // each.
    files.fatalExitCode = 1;
    files.cleanupHook = {};  // as before a program has stored its clean-up: none runs
    auto result = Run([&] { c.report(files); });
    EXPECT_EQ(result.exitCode, c.exitCode);
    // All rows are compared, so what the previous case drew must be gone too: the "()" left on row
    // 2 by the empty texts must not show in the next case, which has no detail.
    for (std::size_t row = 0; row < platform::Video::kRows; ++row)
      EXPECT_EQ(result.rows[row], row < c.rows.size() ? c.rows[row] : "") << "row " << row;
    for (std::size_t row = 0; row < c.attrs.size(); ++row) EXPECT_EQ(AttributeRuns(result, row), c.attrs[row]) << "row " << row;
    EXPECT_EQ(result.cursorRow, c.cursorRow);
    EXPECT_EQ(result.cursorColumn, 0);
    // The report must give the console back its light grey on black, whatever colours it drew
    // with.
    EXPECT_EQ(con.CurrentColor, 0x07);
  }
}

TEST_F(FatalReportTest, CleanUpRunsAfterTheDrawingAndBeforeTheEnd) {
  std::vector<std::string> seen;
  auto cleanup = [&] {
    // Records row 2, the place of the detail, and the cursor row as they are when the hook is
    // called.
    seen.push_back(harness::ScreenRows(pc.video)[2] + "|row " + std::to_string(pc.video.cursorRow));
  };
  files.cleanupHook = harness::CleanupOf(cleanup);
  auto result = Run([&] { files.FatalReportWithDetail("initialisation"_t, "message"_t, "détail"_t); });
  EXPECT_EQ(result.exitCode, 1);
  // The detail line is already drawn; the closing NewLine comes after the hook.
  EXPECT_EQ(seen, std::vector<std::string>{"(détail)|row 3"});
  EXPECT_EQ(result.cursorRow, 4);

  seen.clear();
  result = Run([&] { files.FatalReport("initialisation"_t, "message"_t); });
  // Without a detail row 2 is empty and the cursor already stands on it; the closing NewLine then
  // moves it to row 3. Comparing the whole vector also proves that the hook ran once.
  EXPECT_EQ(seen, std::vector<std::string>{"|row 2"});
  EXPECT_EQ(result.cursorRow, 3);
}

TEST_F(FatalReportTest, CheckIoInlineCleansUpBeforeDrawingAndAgainAfter) {
  std::vector<std::string> seen;
  // Row 10 tells whether the old screen is still there, row 0 whether the heading has been drawn.
  auto cleanup = [&] { seen.push_back(harness::ScreenRows(pc.video)[10] + "|" + harness::ScreenRows(pc.video)[0]); };
  files.cleanupHook = harness::CleanupOf(cleanup);
  files.fatalExitCode = 1;
  auto result = Run([&] { files.CheckIoInline(160, files::FileName("A:\\X.001"_t), files::Action("écriture"_t)); });
  EXPECT_EQ(result.exitCode, 1);
  // An ASSERT, because the two entries are indexed below. The first shows the old text and no
  // heading, the second the heading on a cleared screen.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "ancien contenu|");
  EXPECT_EQ(seen[1], "|Erreur lors de écriture (fichier 'A:\\X.001') :");
}

TEST_F(FatalReportTest, ResultZeroDrawsNothing) {
  int hookRuns = 0;
  auto cleanup = [&] { ++hookRuns; };
  files.cleanupHook = harness::CleanupOf(cleanup);
  files.fatalExitCode = 1;
  // Read after SetUp has written its text. An equal value afterwards shows that the screen was not
  // touched, where equal rows alone could hide a redrawing.
  std::uint64_t generation = pc.video.generation;
  auto result = Run([&] {
    files.CheckIo(0, files::Action("ouverture"_t), files::FileName("X"_t));
    files.CheckIoInline(0, files::FileName("X"_t), files::Action("ouverture"_t));
    files.Checked(0);
  });
  // -1 means that all three checks returned; a fatal one would have ended the step with its exit
  // code.
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(pc.video.generation, generation);
  EXPECT_EQ(result.rows[10], "ancien contenu");
  EXPECT_EQ(files.fatalExitCode, 1);
  EXPECT_EQ(hookRuns, 0);
}

TEST_F(FatalReportTest, ImmediateStopWritesAtTheCursorWithoutCleanUp) {
  int hookRuns = 0;
  auto cleanup = [&] { ++hookRuns; };
  files.cleanupHook = harness::CleanupOf(cleanup);
  int line = 0;
  auto result = Run([&] {
    // The message names the line of the call to Checked, so this assignment must stay directly
    // above it.
    line = __LINE__ + 1;
    files.Checked(6);
  });
  // Here the exit code is the I/O result itself, not fatalExitCode.
  EXPECT_EQ(result.exitCode, 6);
  EXPECT_EQ(hookRuns, 0);
  // Standard output goes on where the screen output stopped, then ends its line.
  EXPECT_EQ(result.rows[10], "ancien contenuRuntime error 6 at fatal_report_test.cpp:" + std::to_string(line) + ".");
  EXPECT_EQ(result.cursorRow, 11);
  EXPECT_EQ(result.cursorColumn, 0);
}

}  // namespace
}  // namespace files
