/*
 * Looks up terminals by name and checks whether their terminfo entry lets the cursor be placed,
 * first with the machine's own entries, then with crafted ones written to temporary folders. Each
 * test first clears the variables that steer the lookup, then points one of them at its folder
 * where it needs to. The expected answers for xterm, linux, screen and dumb rest on the machine
 * having those entries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/terminal/terminal.h"
#include "platform/linux/terminal/terminfo.h"
#include "support/harness.h"
#include "support/terminfo_entry.h"

namespace platform {
namespace {

using harness::CompiledTerminfoEntry;

// The variables the lookup reads, set for one test and put back afterwards.
class TerminfoEnvironment {
 public:
  // Each value is copied into a string before its variable is unset, as the pointer from getenv
  // need not stay valid afterwards.
  TerminfoEnvironment() {
    for (int i = 0; i < 3; ++i) {
      if (const char* value = std::getenv(kNames[i]); value != nullptr) saved_[i] = value;
      unsetenv(kNames[i]);
    }
  }
  // An empty optional means the variable was not set at all, so it is unset again rather than left
  // as an empty string.
  ~TerminfoEnvironment() {
    for (int i = 0; i < 3; ++i) saved_[i] ? setenv(kNames[i], saved_[i]->c_str(), 1) : unsetenv(kNames[i]);
  }

 private:
  static constexpr const char* kNames[] = {"TERMINFO", "TERMINFO_DIRS", "HOME"};
  std::optional<std::string> saved_[3];
};

TEST(Terminfo, TheEntriesOfThisMachineTellWhichTerminalsPlaceTheCursor) {
  TerminfoEnvironment environment;
  struct Case {
    const char* term;
    CursorAddressing expected;
  };
  constexpr Case kCases[] = {
      {"xterm", CursorAddressing::kYes},
      {"linux", CursorAddressing::kYes},
      {"screen", CursorAddressing::kYes},
      {"dumb", CursorAddressing::kNo},
      {"no-such-terminal", CursorAddressing::kUnknownTerminal},
      {"../l/linux", CursorAddressing::kUnknownTerminal},  // a path, not a name
  };
  for (const Case& c : kCases) EXPECT_EQ(TerminfoCursorAddressing(c.term), c.expected) << c.term;
}

TEST(Terminfo, ACraftedEntryIsReadInEveryFolderLayoutAndFormat) {
  TerminfoEnvironment environment;
  harness::TempDrives temp;
  const std::string legacyCup = CompiledTerminfoEntry(false, true), legacyNone = CompiledTerminfoEntry(false, false);
  const std::string wideCup = CompiledTerminfoEntry(true, true), wideNone = CompiledTerminfoEntry(true, false);
  const std::string legacyCancelled = CompiledTerminfoEntry(false, false, -2);
  const std::string cut = legacyNone.substr(0, 40), foreign = "not an entry of a database";
  struct Case {
    const char* variable;  // where the folder is named: TERMINFO, TERMINFO_DIRS or HOME
    const char* file;      // the entry's file under the folder
    const std::string* entry;
    const char* term;
    CursorAddressing expected;
  };
  // The entry for "crafted" sits under its first letter, "c", or under that letter's code in
  // hexadecimal, "63"; both layouts must be found. A cancelled capability gives the same answer as
  // an absent one.
  const Case cases[] = {
      {"TERMINFO", "c/crafted", &legacyNone, "crafted", CursorAddressing::kNo},
      {"TERMINFO", "c/crafted", &legacyCup, "crafted", CursorAddressing::kYes},
      {"TERMINFO", "c/crafted", &legacyCancelled, "crafted", CursorAddressing::kNo},
      {"TERMINFO", "63/crafted", &wideNone, "crafted", CursorAddressing::kNo},
      {"TERMINFO", "63/crafted", &wideCup, "crafted", CursorAddressing::kYes},
      {"TERMINFO_DIRS", "c/crafted", &wideNone, "crafted", CursorAddressing::kNo},
      {"HOME", ".terminfo/c/crafted", &legacyNone, "crafted", CursorAddressing::kNo},
      // The first entry found wins over the system's own.
      {"TERMINFO", "x/xterm", &legacyNone, "xterm", CursorAddressing::kNo},
      // A cut or foreign file is no entry: the system's is read, or none.
      {"TERMINFO", "x/xterm", &cut, "xterm", CursorAddressing::kYes},
      {"TERMINFO", "c/crafted", &foreign, "crafted", CursorAddressing::kUnknownTerminal},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " " + c.file);
    // A new folder for each case (db0, db1, ...) keeps an earlier case's entry from being found.
    const std::string folder = "db" + std::to_string(round++);
    temp.WriteFile(folder + "/" + c.file, *c.entry);
    const std::string path = temp.root + "/" + folder;
    // The list starts with a folder that does not exist, so the lookup has to go on to the second.
    setenv(c.variable, std::string(c.variable) == "TERMINFO_DIRS" ? ("/no/such:" + path).c_str() : path.c_str(), 1);
    EXPECT_EQ(TerminfoCursorAddressing(c.term), c.expected);
    // Left set, TERMINFO would still name db4, whose entry says yes, while the TERMINFO_DIRS case
    // expects no.
    unsetenv(c.variable);
  }
}

TEST(Terminfo, OnlyATerminalKnownToLackTheCursorIsRefused) {
  TerminfoEnvironment environment;
  harness::TempDrives temp;
  temp.WriteFile("db/c/crafted", CompiledTerminfoEntry(true, false));
  setenv("TERMINFO", (temp.root + "/db").c_str(), 1);
  struct Case {
    const char* term;
    bool canAddress;
  };
  constexpr Case kCases[] = {
      {"dumb", false}, {"", false}, {"crafted", false}, {"xterm-256color", true}, {"screen", true}, {"linux", true},
      {"dumber", true},  // unknown here, as after ssh from a newer machine: taken as ANSI
  };
  // "crafted" is refused because its entry lacks the capability, while "dumber", which has no
  // entry, is accepted.
  for (const Case& c : kCases) EXPECT_EQ(CanAddressCursor(c.term), c.canAddress) << c.term;
}

}  // namespace
}  // namespace platform
