// The splitter ended by SIGTERM while it waits at a prompt: the terminal gets its modes back and
// the screen it showed stays in the normal output, in its colours, as after any other end.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/types.h>

#include "e2e/sandbox.h"
#include "e2e/styled_screen.h"
#include "e2e/terminal_checks.h"
#include "e2e/tmux_pane.h"

namespace e2e {
namespace {

TEST(TerminatedInTerminal, LeavesTheLastScreenInTheNormalOutput) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  Sandbox sandbox;
  const std::string sourcePath = sandbox.data + "/big.bin";
  WriteHostFile(sourcePath, PatternBytes(2000000, 3));

  TmuxPane pane(sandbox.scratch, sandbox.driveC, sandbox.Environment());
  ASSERT_TRUE(pane.started()) << "tmux did not start a shell";
  const std::string modes = TerminalModes(pane);
  ASSERT_FALSE(modes.empty());

  // The shell that notes its process id becomes the splitter (exec keeps it), which is ended
  // once its prompt shows.
  const std::string pidFile = sandbox.scratch + "/splitter.pid";
  pane.Run("clear; cd " + sandbox.tools + " && sh -c 'echo $$ > " + pidFile + "; exec " TRONSEK_BIN " " + sourcePath +
           "'; echo FIN-SIGNAL=$?");
  ASSERT_TRUE(pane.WaitFor("Entrez le nom de l'installation (tapez echape pour quitter) :")) << pane.Screen();
  const pid_t splitter = static_cast<pid_t>(std::stol(ReadHostFile(pidFile)));
  ASSERT_GT(splitter, 0);
  ASSERT_EQ(::kill(splitter, SIGTERM), 0);
  ASSERT_TRUE(pane.WaitFor("FIN-SIGNAL=143")) << pane.Screen();
  EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
  StyledScreen screen(pane.StyledScreen());
  EXPECT_TRUE(screen.AllIn("[ Informations sur le fichier ]", 0x3F)) << pane.Screen();
  EXPECT_TRUE(screen.AllIn("Entrez le nom de l'installation (tapez echape pour quitter) :", 0x0F)) << pane.Screen();
  ExpectTerminalUsable(pane, modes);
}

}  // namespace
}  // namespace e2e
