// A slow floppy in a real terminal: what the installer writes before a slow open or read is on
// the screen while the call keeps it waiting, not only once the call is over, however soon after
// the last frame it was written (the first block of a new slice, the percentage of the second). The installer is
// the slow one of tests/slow_installer, started from the first floppy: its slow call waits at a
// gate until the test has seen the screen, however long the machine takes to draw it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/scripted_run.h"
#include "e2e/tmux_pane.h"

namespace e2e {
namespace {

// The fifo the slow call waits at: held from the moment the call opens it until the test lets
// it go (or gives up).
class Gate {
 public:
  explicit Gate(std::string path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
  ~Gate() { Open(); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  const std::string& path() const { return path_; }
  bool made() const { return made_; }
  // True once the slow call waits at the gate: only then does an open for writing that does not
  // wait find the reader it needs. From then on the call is held until Open.
  bool Held() {
    return PollUntil([&] { return (writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
  }
  void Open() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }

 private:
  std::string path_;
  bool made_ = false;
  int writer_ = -1;
};

TEST(SlowMedium, TheTextWrittenBeforeASlowCallIsShownWhileItWaits) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed: the terminal runs need it";
  struct Case {
    const char* slow;     // TRONSEK_TEST_SLOW of the slow installer, the gate left out: "<op> <file>"
    const char* counts;   // and after the gate: "<failures> <fast>"
    bool readFailsFirst;  // the first read fails, so that the retry's read is the slow one
    int shownBlocks;      // -1: `shown` as it is; else the new slice's line after that many blocks
    const char* shown;    // (the capture drops the blank that ends it)
  };
  const Case cases[] = {
      {"open disk002/big.001", "0 0", false, -1, "- Lit la disquette -"},
      {"read disk002/big.001", "1 0", true, -1, "- Nouvel essai -"},
      // The first block of a new slice, and the second: the line of that slice as it stands.
      {"read disk002/big.001", "0 0", false, 0, nullptr},
      {"read disk002/big.001", "0 1", false, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slow) + " " + c.counts);
    Sandbox sandbox;
    Gate gate(sandbox.scratch + "/gate");
    ASSERT_TRUE(gate.made()) << gate.path();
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
    // The trace gains a screen at each key wait: how the test knows the retry waits for its key.
    const std::string trace = sandbox.scratch + "/screens.txt";
    TmuxPane pane(sandbox.scratch, floppy1,
                  sandbox.Environment({std::string("TRONSEK_TEST_SLOW=") + c.slow + " " + gate.path() + " " + c.counts,
                                       "TRONSEK_TRACE=" + trace}));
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
    pane.Press({"Enter"});
    ASSERT_TRUE(gate.Held()) << "the slow call was never made:\n" << pane.Screen();
    ASSERT_TRUE(pane.WaitFor(shown)) << "not shown during the slow call:\n" << pane.Screen();
    const std::size_t traced = ReadHostFile(trace).size();
    gate.Open();
    // The call ends and the installation goes on to its end; a retry that worked asks for a key.
    if (c.readFailsFirst) {
      ASSERT_TRUE(PollUntil([&] { return ReadHostFile(trace).size() > traced; })) << pane.Screen();
      pane.Press({"Enter"});
    }
    ASSERT_TRUE(pane.WaitFor("--- Enfoncez une touche pour quitter ---")) << pane.Screen();
    pane.Press({"Enter"});
    ASSERT_TRUE(pane.WaitFor("FIN=0")) << pane.Screen();
    EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/DEST/big.bin") == source);
  }
}

}  // namespace
}  // namespace e2e
