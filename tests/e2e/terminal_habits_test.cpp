// What a Linux user expects of a terminal program: the common 80x24 terminal is served (a view
// of 24 rows that follows the cursor), keys typed at the message asking for room are dropped,
// and Ctrl-C at a key prompt cancels as Escape does there, with the program's clean-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "e2e/process.h"
#include "e2e/sandbox.h"
#include "e2e/terminal_checks.h"
#include "e2e/tmux_pane.h"

namespace e2e {
namespace {

constexpr char kStatusKeys[] = "F12: disquette suivante";

std::string Started(const std::string& folder, const std::string& command) {
  return "clear; cd " + folder + " && " + command + "; echo FIN=$?";
}

// Bytes typed into the pane that its program has not read yet (-1: the terminal cannot be asked).
int UnreadInput(const TmuxPane& pane) {
  int fd = ::open(pane.Format("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int unread = -1;
  if (::ioctl(fd, FIONREAD, &unread) != 0) unread = -1;
  ::close(fd);
  return unread;
}

// Every prompt of both programs shows in full in a 24-row terminal, and the file comes back.
TEST(Terminal80x24, BothRoadsReadableAndTheFileRebuilt) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  Sandbox sandbox;
  const std::string source = PatternBytes(3 * 1024 * 1024, 4);
  WriteHostFile(sandbox.data + "/big.bin", source);
  TmuxPane pane(sandbox.scratch, sandbox.tools, sandbox.Environment(), 24);
  ASSERT_TRUE(pane.started());
  const std::string modes = TerminalModes(pane);

  pane.Run(Started(sandbox.tools, TRONSEK_BIN " " + sandbox.data + "/big.bin"));
  ASSERT_TRUE(pane.WaitFor("Entrez le nom de l'installation (tapez echape pour quitter) :")) << pane.Screen();
  EXPECT_FALSE(Holds(pane.Screen(), kStatusKeys)) << "no row left for the floppy line";
  pane.Run("Essai");
  ASSERT_TRUE(pane.WaitFor("Tapez echape pour quitter ou une autre touche pour confirmer.")) << pane.Screen();
  pane.Press({"Enter"});
  for (int floppy = 1; floppy <= 3; ++floppy) {
    const std::string prompt = "Veuillez insérer la disquette n°" + std::to_string(floppy) + ", puis enfoncez une touche.";
    ASSERT_TRUE(pane.WaitFor(prompt)) << pane.Screen();
    if (floppy > 1) pane.Press({"F12"});
    pane.Press({"Enter"});
  }
  ASSERT_TRUE(pane.WaitFor("FIN=0")) << pane.Screen();
  ExpectTerminalUsable(pane, modes);

  pane.Run(Started(sandbox.box + "/disk001", "./install.exe"));
  ASSERT_TRUE(pane.WaitFor("Entrez le répertoire destination (tapez entrée pour quitter) :")) << pane.Screen();
  EXPECT_TRUE(Holds(pane.Screen(), "Nombre de disquette    : 3")) << pane.Screen();
  pane.Run("C:\\jeux");
  for (int floppy = 2; floppy <= 3; ++floppy) {
    const std::string prompt = "Insérez le disquette numéro " + std::to_string(floppy) + ", puis pressez une touche, SVP.";
    ASSERT_TRUE(pane.WaitFor(prompt)) << pane.Screen();
    EXPECT_TRUE(Holds(pane.Screen(), "Avancement total : ")) << pane.Screen();
    pane.Press({"F12", "Enter"});
  }
  ASSERT_TRUE(pane.WaitFor("--- Enfoncez une touche pour quitter ---")) << pane.Screen();
  EXPECT_TRUE(Holds(pane.Screen(), "Installation réussie, le fichier 'big.bin'")) << pane.Screen();
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("FIN=0")) << pane.Screen();
  ExpectTerminalUsable(pane, modes);
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/jeux/big.bin") == source) << "the rebuilt file differs";
}

// A key typed while the terminal is too small would otherwise confirm the prompt behind the
// message once there is room again.
TEST(Terminal80x24, KeysTypedAtTheRoomMessageAreDropped) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  Sandbox sandbox;
  WriteHostFile(sandbox.data + "/big.bin", PatternBytes(2000000, 5));
  TmuxPane pane(sandbox.scratch, sandbox.tools, sandbox.Environment(), 24);
  ASSERT_TRUE(pane.started());
  // The trace holds the screen of every prompt the splitter waited at.
  const std::string trace = sandbox.scratch + "/screens.txt";
  pane.Run(Started(sandbox.tools, "TRONSEK_TRACE=" + trace + " " TRONSEK_BIN " " + sandbox.data + "/big.bin"));
  ASSERT_TRUE(pane.WaitFor("Entrez le nom de l'installation")) << pane.Screen();
  pane.Run("Essai");
  ASSERT_TRUE(pane.WaitFor("Ces informations sont-elles exactes ?")) << pane.Screen();

  pane.Resize(80, 20);
  ASSERT_TRUE(pane.WaitFor("80x24 au minimum")) << pane.Screen();
  EXPECT_TRUE(Holds(pane.Screen(), "(actuellement 80x20)")) << pane.Screen();
  pane.Type("x");
  pane.Press({"Enter"});
  // Both keys have reached the terminal before it grows again (they wait there unread).
  ASSERT_TRUE(PollUntil([&] { return UnreadInput(pane) == 2; })) << UnreadInput(pane);
  pane.Resize(80, 24);
  ASSERT_TRUE(pane.WaitFor("Ces informations sont-elles exactes ?")) << pane.Screen();
  pane.Press({"Escape"});
  EXPECT_TRUE(pane.WaitFor("FIN=0")) << pane.Screen();
  EXPECT_EQ(ReadHostFile(trace).find("Veuillez insérer la disquette"), std::string::npos)
      << "a key typed at the message was carried out";
  EXPECT_EQ(ListTree(sandbox.box + "/disk001"), Listing{}) << "nothing was to be written on the floppy";
}

struct CtrlCCase {
  const char* where;
  bool withArgument;              // the file to cut on the command line
  std::vector<std::string> keys;  // tmux keys up to the Ctrl-C, each list after its prompt shows
  std::vector<std::string> prompts;
  std::string end;     // what shows once Ctrl-C is pressed
  std::string answer;  // typed after `end` shows ("" for none)
  int exitCode;
  std::string onFloppyOne;  // what the first floppy holds at the end ("" for nothing)
};

// Ctrl-C ends as Escape at each key prompt (the confirmation, a floppy prompt, the quit prompt
// of a copy) and nothing is left beside the source; at a DOS line prompt it ends with 255.
TEST(CtrlC, EndsTheWayEscapeEndsThere) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string confirm = "Ces informations sont-elles exactes ?";
  const std::string floppy1 = "Veuillez insérer la disquette n°1";
  const std::string floppy2 = "Veuillez insérer la disquette n°2";
  const std::string banner = "Sources : ";
  const std::vector<CtrlCCase> cases = {
      {"at the file name prompt", false, {"C-c"}, {"Veuillez entrer le nom du fichier"}, "FIN=255", "", 255, ""},
      {"at the confirmation", true, {"C-c"}, {confirm}, banner, "", 0, ""},
      {"at the prompt for floppy 1", true, {"Enter", "C-c"}, {confirm, floppy1}, banner, "", 0, ""},
      {"at the prompt for floppy 2", true, {"Enter", "Enter", "C-c"}, {confirm, floppy1, floppy2}, banner, "", 0,
       "big.000 install.exe install.tdx "},
      // During the copy of slice 2, Ctrl-C as any key opens the quit prompt; O deletes the slice.
      {"during a copy", true, {"Enter", "Enter", "F12 Enter C-c"}, {confirm, floppy1, floppy2},
       "Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation.", "O", 0, "big.000 install.exe install.tdx "},
  };
  for (const CtrlCCase& c : cases) {
    SCOPED_TRACE(c.where);
    Sandbox sandbox;
    WriteHostFile(sandbox.data + "/big.bin", PatternBytes(2000000, 6));
    TmuxPane pane(sandbox.scratch, sandbox.tools, sandbox.Environment());
    ASSERT_TRUE(pane.started());
    const std::string modes = TerminalModes(pane);
    pane.Run(Started(sandbox.tools, std::string(TRONSEK_BIN) + (c.withArgument ? " " + sandbox.data + "/big.bin" : "")));
    if (c.withArgument) {
      ASSERT_TRUE(pane.WaitFor("Entrez le nom de l'installation")) << pane.Screen();
      pane.Run("Essai");
    }
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      ASSERT_TRUE(pane.WaitFor(c.prompts[i])) << pane.Screen();
      std::vector<std::string> keys;
      for (std::size_t start = 0, space; start < c.keys[i].size(); start = space + 1) {
        space = c.keys[i].find(' ', start);
        if (space == std::string::npos) space = c.keys[i].size();
        keys.push_back(c.keys[i].substr(start, space - start));
      }
      pane.Press(keys);
    }
    ASSERT_TRUE(pane.WaitFor(c.end)) << pane.Screen();
    if (!c.answer.empty()) pane.Type(c.answer);
    ASSERT_TRUE(pane.WaitFor("FIN=")) << pane.Screen();
    EXPECT_TRUE(Holds(pane.Screen(), "FIN=" + std::to_string(c.exitCode))) << pane.Screen();
    ExpectTerminalUsable(pane, modes);
    std::string floppy;
    for (const auto& [name, kind] : ListTree(sandbox.box + "/disk001")) floppy += name + " ";
    EXPECT_EQ(floppy, c.onFloppyOne);
    Listing data = ListTree(sandbox.data);
    EXPECT_EQ(data.size(), 1u) << "left beside the source: " << ListingChanges({}, data);
  }
}

}  // namespace
}  // namespace e2e
