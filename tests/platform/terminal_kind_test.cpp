#include <gtest/gtest.h>

#include "platform/linux/terminal.h"

namespace platform {
namespace {

TEST(TerminalKind, OnlyTheLinuxConsoleLacksAnAlternateScreen) {
  struct Case {
    const char* term;
    bool alternate;
  };
  constexpr Case kCases[] = {
      {"linux", false},         {"linux-16color", false},  {"xterm-256color", true}, {"screen-256color", true},
      {"tmux-256color", true},  {"rxvt-unicode", true},    {"linuxish", true},       {"", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(HasAlternateScreen(c.term), c.alternate) << c.term;
}

}  // namespace
}  // namespace platform
