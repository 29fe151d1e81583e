// The DOS build and the Linux build end the same key scripts with the same final screen,
// character for character (code page 437 against its UTF-8 form), and the same exit code: a
// fatal report of each program, the splitter's sentence for a file that fits one floppy, its DOS
// line prompt (editing, Ctrl-C), the installer's refusals of a bad install.tdx, the answers to
// its resume question (a 03h byte among them), and a completed installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dos/two_builds.h"
#include "e2e/scripted_run.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kOneFloppy = 300000;
constexpr std::size_t kTwoFloppies = 1500000;

// The splitter of the Linux build cuts a file onto two floppies of its box, with the DOS
// installer beside it; both floppies' files then go into the floppy folder, so that one DOS run
// (one A: for the whole run) can install from it.
void CutTwoFloppies(TwoBuilds& w) {
  fs::copy_file(DosProgram("INSTALL.EXE"), w.sandbox.tools + "/install.exe", fs::copy_options::overwrite_existing);
  std::string failure;
  ASSERT_TRUE(e2e::CutOntoBox(w.sandbox, e2e::PatternBytes(kTwoFloppies, 3), failure)) << failure;
  for (const char* disk : {"/disk001", "/disk002"}) {
    for (const auto& entry : fs::directory_iterator(w.sandbox.box + disk)) fs::copy(entry.path(), w.floppy);
  }
  ASSERT_TRUE(fs::exists(w.floppy + "/install.tdx"));
  ASSERT_TRUE(fs::exists(w.floppy + "/big.001"));
}

void PatchScript(TwoBuilds& w, std::size_t at, const std::string& bytes) {
  std::string script = e2e::ReadHostFile(w.floppy + "/install.tdx");
  script.replace(at, bytes.size(), bytes);
  e2e::WriteHostFile(w.floppy + "/install.tdx", script);
}

enum class Program { kSplitter, kInstaller };

struct ScreenCase {
  const char* name;
  std::function<void(TwoBuilds&)> setUp;
  Program program;
  std::string keys;
  int exitCode;
  const char* shown;  // a text of the final screen, so that an empty screen cannot pass
  bool withArgument = true;  // the splitter is given C:\FICHIERS\SMALL.BIN, else it asks
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class SameScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SameScreens, DosAndLinuxEndAlike) {
  const ScreenCase& c = GetParam();
  TwoBuilds w;
  fs::create_directories(w.sandbox.driveC + "/BIN");
  fs::copy_file(DosProgram("TRONSEK.EXE"), w.sandbox.driveC + "/BIN/TRONSEK.EXE");
  if (c.setUp) c.setUp(w);
  if (HasFatalFailure()) return;

  Ending dos, linux;
  if (c.program == Program::kSplitter) {
    const std::string argument = c.withArgument ? "C:\\FICHIERS\\SMALL.BIN" : "";
    dos = w.RunDos("C:\\TRAVAIL", "C:\\BIN\\TRONSEK.EXE " + argument, c.keys);
    linux = w.RunLinux(TRONSEK_BIN, c.withArgument ? std::vector<std::string>{argument} : std::vector<std::string>{},
                       w.work, c.keys);
  } else {
    dos = w.RunDos("A:\\", "INSTALL.EXE", c.keys);
    fs::remove_all(w.sandbox.driveC + "/DEST");
    linux = w.RunLinux(INSTALL_BIN, {}, w.floppy, c.keys);
  }
  EXPECT_EQ(dos.exitCode, c.exitCode) << w.lastLog;
  EXPECT_EQ(linux.exitCode, c.exitCode);
  EXPECT_TRUE(e2e::Holds(dos.screen, c.shown)) << dos.screen;
  EXPECT_EQ(dos.screen, linux.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SameScreens,
    ::testing::Values(
        ScreenCase{"SplitterWithoutInstaller",
                   [](TwoBuilds& w) { w.MakeSource("SMALL.BIN", kOneFloppy, 1); }, Program::kSplitter, "", 1,
                   "Programme d'installation introuvable"},
        ScreenCase{"SplitterOneFloppySentence",
                   [](TwoBuilds& w) {
                     w.MakeSource("SMALL.BIN", kOneFloppy, 1);
                     fs::copy_file(DosProgram("INSTALL.EXE"), w.work + "/INSTALL.EXE");
                   },
                   Program::kSplitter, "", 0, "Découper un fichier en un fichier est inutile"},
        // The DOS line prompt: Backspace erases, Escape drops the line, Enter ends; the name
        // typed is then looked for (not found: the I/O check ends with DOS error 2).
        ScreenCase{"SplitterNameTypedAtThePrompt", [](TwoBuilds& w) {
                     fs::copy_file(DosProgram("INSTALL.EXE"), w.work + "/INSTALL.EXE");
                   },
                   Program::kSplitter, Keys("XYZ\x1b" "C:\\FICHIERS\\MISSINX\x08G.BIN\r"), 2, "MISSING.BIN", false},
        // A name without a dot is completed with a lone one, and reported so.
        ScreenCase{"SplitterNameWithoutADot", [](TwoBuilds& w) {
                     fs::copy_file(DosProgram("INSTALL.EXE"), w.work + "/INSTALL.EXE");
                   },
                   Program::kSplitter, Keys("C:\\FICHIERS\\NOFILE\r"), 2, "NOFILE.')", false},
        ScreenCase{"SplitterCtrlCAtThePrompt", [](TwoBuilds& w) {
                     fs::copy_file(DosProgram("INSTALL.EXE"), w.work + "/INSTALL.EXE");
                   },
                   Program::kSplitter, Keys("C:\\FICH\x03"), 255, "C:\\FICH", false},
        ScreenCase{"InstallerBadSignature", [](TwoBuilds& w) { CutTwoFloppies(w); PatchScript(w, 0, "QXZ"); },
                   Program::kInstaller, "", 1, "Signature incorrecte"},
        ScreenCase{"InstallerShortScript",
                   [](TwoBuilds& w) {
                     CutTwoFloppies(w);
                     fs::resize_file(w.floppy + "/install.tdx", 80);
                   },
                   Program::kInstaller, "", 1, "Taille (ou version ?) incorrecte"},
        ScreenCase{"InstallerNoFloppies", [](TwoBuilds& w) { CutTwoFloppies(w); PatchScript(w, 85, std::string(2, '\0')); },
                   Program::kInstaller, Keys("C:\\DEST\r\0"), 1, "Nombre de disquettes incorrect"},
        // Escape during the first block, O at the quit prompt, then the resume question: only o
        // or O saves, every other key (Escape, Enter, a 03h byte) gives up.
        ScreenCase{"ResumeQuestionEscape", [](TwoBuilds& w) { CutTwoFloppies(w); }, Program::kInstaller,
                   Keys("C:\\DEST\r\x1bO\x1b"), 0, "(O/N) ? non"},
        ScreenCase{"ResumeQuestionEnter", [](TwoBuilds& w) { CutTwoFloppies(w); }, Program::kInstaller,
                   Keys("C:\\DEST\r\x1bO\r"), 0, "(O/N) ? non"},
        ScreenCase{"ResumeQuestionCtrlCByte", [](TwoBuilds& w) { CutTwoFloppies(w); }, Program::kInstaller,
                   Keys("C:\\DEST\r\x1bO\x03"), 0, "(O/N) ? non"},
        ScreenCase{"ResumeQuestionSmallO", [](TwoBuilds& w) { CutTwoFloppies(w); }, Program::kInstaller,
                   Keys("C:\\DEST\r\x1bOo"), 0, "Pour reprendre l'installation"},
        // A 03h byte in a key script is an ordinary key: it starts the join as Enter would.
        ScreenCase{"CtrlCByteIsAnOrdinaryKey", [](TwoBuilds& w) { CutTwoFloppies(w); }, Program::kInstaller,
                   Keys("C:\\DEST\r\0\x03\0\r\0\r\0"), 0, "a été reconstruit avec succès"},
        ScreenCase{"CompletedInstallation", [](TwoBuilds& w) { CutTwoFloppies(w); }, Program::kInstaller,
                   Keys("C:\\DEST\r\0\r\0\r\0\r\0"), 0, "a été reconstruit avec succès"}),
    [](const ::testing::TestParamInfo<ScreenCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dosbox
