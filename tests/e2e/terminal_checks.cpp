/*
 * Checks through a tmux pane that a program gave the terminal back as it found it, and brings a
 * given floppy into the drive. The caller takes TerminalModes before the run and hands the result
 * to ExpectTerminalUsable afterwards; both type into the pane, so the shell must be at its prompt.
 */
#include "e2e/terminal_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "e2e/sandbox.h"

namespace e2e {

std::string TerminalModes(TmuxPane& pane) {
  // The answer is told apart from the typed line by what only the shell can print; a digest of
  // the modes keeps it on one row.
  pane.Run("clear; echo \"MODES=<$(stty -g | md5sum | cut -c1-32)>\"");
  // The typed line has "$(" after "MODES=<", which the class does not accept, so only the printed
  // digest matches.
  std::regex answer("MODES=<([0-9a-f:]+)>");
  std::smatch match;
  std::string screen;
  bool found = PollUntil([&] {
    screen = pane.Screen();
    return std::regex_search(screen, match, answer);
  });
  return found ? match[1].str() : std::string();
}

void ExpectTerminalUsable(TmuxPane& pane, const std::string& before) {
  EXPECT_EQ(pane.Format("#{alternate_on}"), "0") << "the program left the alternate screen on";
  EXPECT_EQ(pane.Format("#{cursor_flag}"), "1") << "the program left the cursor hidden";
  EXPECT_EQ(TerminalModes(pane), before) << "the terminal modes changed";
  // The typed line holds the unevaluated sum, so "echo=42" can only come from the shell running
  // it.
  pane.Run("echo \"echo=$((6 * 7))\"");
  EXPECT_TRUE(pane.WaitFor("echo=42")) << "the shell does not answer:\n" << pane.Screen();
  EXPECT_TRUE(Holds(pane.Screen(), "echo \"echo=$((6 * 7))\"")) << "typed text is not echoed:\n" << pane.Screen();
}

bool InsertFloppy(TmuxPane& pane, int number) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "A: disk%03d", number);
  for (int presses = 0; presses < 20; ++presses) {
    std::string screen;
    std::size_t at = std::string::npos;
    PollUntil([&] {
      screen = pane.Screen();
      return (at = screen.find(" A: disk")) != std::string::npos;
    });
    if (at == std::string::npos) return false;
    // 8 is the length of " A: disk": for " A: disk002" the number is read from "002".
    int current = std::atoi(screen.c_str() + at + 8);
    if (current == number) return true;
    pane.Press({current < number ? "F12" : "F11"});
    std::string moved = " A: disk";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", current < number ? current + 1 : current - 1);
    // Waits for the change to show before the next turn reads the screen; an old number would
    // cause one press too many.
    if (!pane.WaitFor(moved + digits)) return false;
  }
  return Holds(pane.Screen(), wanted);
}

}  // namespace e2e
