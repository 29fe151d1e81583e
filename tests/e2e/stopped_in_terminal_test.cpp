// The splitter stopped from outside (kill -TSTP) at a prompt, then continued in the background and
// in the foreground, as a shell's job control does: each stop gives the terminal back (normal
// screen, cursor shown, the shell's modes, typed text echoed), and each return to the foreground
// takes it again with the whole screen drawn and keys read one by one.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/sandbox.h"
#include "e2e/terminal_checks.h"
#include "e2e/tmux_pane.h"

namespace e2e {
namespace {

TEST(StoppedInTerminal, GivesTheTerminalBackAndTakesItAgain) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  Sandbox sandbox;
  const std::string sourcePath = sandbox.data + "/big.bin";
  WriteHostFile(sourcePath, PatternBytes(2000000, 4));
  const std::string pidFile = sandbox.scratch + "/pid";

  TmuxPane pane(sandbox.scratch, sandbox.driveC, sandbox.Environment());
  ASSERT_TRUE(pane.started()) << "tmux did not start a shell";
  const std::string modes = TerminalModes(pane);
  ASSERT_FALSE(modes.empty());
  const std::string prompt = "Entrez le nom de l'installation (tapez echape pour quitter) :";

  // The shell that notes its process id becomes the splitter (exec keeps it).
  pane.Run("clear; cd " + sandbox.tools + " && sh -c 'echo $$ > " + pidFile + "; exec " TRONSEK_BIN " " + sourcePath +
           "'");
  ASSERT_TRUE(pane.WaitFor(prompt)) << pane.Screen();
  const pid_t pid = static_cast<pid_t>(std::stol(ReadHostFile(pidFile)));

  // Stopped by a signal, and stopped again by its own attempt to take the terminal from the
  // background (SIGTTOU).
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "continued in the background first" : "continued in the foreground");
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(pane.WaitFor("Stopped")) << pane.Screen();
    if (background) {
      // The shell tells of a background job's stop at its next prompt: asked until it is so.
      pane.Run("clear; bg; until jobs -s | grep -q .; do sleep 0.05; done; echo STOPPED-AGAIN");
      ASSERT_TRUE(pane.WaitFor("STOPPED-AGAIN\n")) << pane.Screen();
    }
    ExpectTerminalUsable(pane, modes);
    pane.Run("fg");
    ASSERT_TRUE(pane.WaitFor(prompt)) << pane.Screen();
    EXPECT_TRUE(Holds(pane.Screen(), "[ Informations sur le fichier ]")) << "the screen is not drawn whole:\n" << pane.Screen();
    EXPECT_EQ(pane.Format("#{alternate_on}"), "1");
  }
  // Keys go to the program one by one again, not as a line.
  pane.Type("Essai");
  pane.Press({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Ces informations sont-elles exactes ?")) << pane.Screen();
  pane.Press({"Escape"});
  // The command line's end went with the first stop: the status of the job `fg` ended is asked.
  ASSERT_TRUE(pane.WaitFor("Tronsek v0.5.1")) << pane.Screen();
  pane.Run("echo FIN=$?");
  ASSERT_TRUE(pane.WaitFor("FIN=0")) << pane.Screen();
  ExpectTerminalUsable(pane, modes);
}

}  // namespace
}  // namespace e2e
