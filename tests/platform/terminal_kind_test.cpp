/*
 * Tables of terminal names, each with its expected answer, drive two yes-or-no checks; a failure
 * prints the name, so the row at fault is known.
 */
#include <gtest/gtest.h>

#include "platform/linux/terminal/terminal.h"

namespace platform {
namespace {

TEST(TerminalKind, OnlyTheLinuxConsoleLacksAnAlternateScreen) {
  struct Case {
    const char* term;
    bool alternate;
  };
  // "linux-16color" counts as the console but "linuxish" does not, so matching the bare prefix
  // would fail here.
  constexpr Case kCases[] = {
      {"linux", false},         {"linux-16color", false},  {"xterm-256color", true}, {"screen-256color", true},
      {"tmux-256color", true},  {"rxvt-unicode", true},    {"linuxish", true},       {"", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(HasAlternateScreen(c.term), c.alternate) << c.term;
}

TEST(TerminalKind, OnlyADumbOrUnnamedTerminalCannotPlaceTheCursor) {
  struct Case {
    const char* term;
    bool canAddress;
  };
  constexpr Case kCases[] = {
      {"dumb", false}, {"", false}, {"xterm-256color", true}, {"screen", true}, {"linux", true}, {"dumber", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(CanAddressCursor(c.term), c.canAddress) << c.term;
}

}  // namespace
}  // namespace platform
