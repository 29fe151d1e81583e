// The command line as a Linux user tries it: --help and --version answer and touch nothing, an
// unknown option is a usage error, a file whose name looks like an option is still reachable,
// and a terminal that cannot place the cursor is refused unless the run is headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/sandbox.h"
#include "e2e/tmux_pane.h"
#include "support/terminfo_entry.h"

namespace e2e {
namespace {

// Runs `binary argument` in `folder` with `environment` only, keeping one stream: "out" or "err".
CommandResult RunKeeping(const Sandbox& sandbox, const std::string& binary, const std::string& argument,
                         const std::string& stream) {
  std::vector<std::string> command = {"env", "-i"};
  for (const std::string& entry : sandbox.Environment()) command.push_back(entry);
  command.insert(command.end(), {"sh", "-c",
                                 stream == "out" ? "cd \"$1\" && exec \"$2\" \"$3\" 2>/dev/null"
                                                 : "cd \"$1\" && exec \"$2\" \"$3\" 2>&1 >/dev/null",
                                 "sh", sandbox.tools, binary, argument});
  return RunCommand(command);
}

struct OptionCase {
  const char* binary;
  std::string argument;
  int exitCode;
  std::string out;  // the start of standard output
  std::string err;  // the whole of standard error
};

TEST(CommandLine, OptionsAnswerOnTheirStreamAndTouchNothing) {
  Sandbox sandbox;
  const std::vector<OptionCase> cases = {
      {TRONSEK_BIN, "--help", 0, "Tronsek v0.5.1 : découpe un fichier", ""},
      {TRONSEK_BIN, "-h", 0, "Tronsek v0.5.1 : découpe un fichier", ""},
      {TRONSEK_BIN, "--version", 0, "Tronsek v0.5.1\n", ""},
      {TRONSEK_BIN, "-V", 0, "Tronsek v0.5.1\n", ""},
      {TRONSEK_BIN, "-x", 64, "", "tronsek: option inconnue (voir --help) : -x\n"},
      {TRONSEK_BIN, "--foo", 64, "", "tronsek: option inconnue (voir --help) : --foo\n"},
      {INSTALL_BIN, "--help", 0, "Rassemblix v0.5.5 : reconstruit le fichier", ""},
      {INSTALL_BIN, "-h", 0, "Rassemblix v0.5.5 : reconstruit le fichier", ""},
      {INSTALL_BIN, "--version", 0, "Rassemblix v0.5.5\n", ""},
      {INSTALL_BIN, "-V", 0, "Rassemblix v0.5.5\n", ""},
      {INSTALL_BIN, "-x", 64, "", "install.exe: option inconnue (voir --help) : -x\n"},
  };
  const Listing before = ListTree(sandbox.root);
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(std::string(c.binary) + " " + c.argument);
    CommandResult out = RunKeeping(sandbox, c.binary, c.argument, "out");
    EXPECT_EQ(out.status, c.exitCode);
    EXPECT_EQ(out.output.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(out.output, "");
    }
    CommandResult err = RunKeeping(sandbox, c.binary, c.argument, "err");
    EXPECT_EQ(err.output, c.err);
  }
  // No floppy box made, nothing written anywhere.
  EXPECT_EQ(ListingChanges(before, ListTree(sandbox.root)), "");

  // The help names every variable of the drive table and the box, the keys and the exit codes;
  // the installer's, which travels on the floppy, what a receiving machine needs to set.
  const std::string help = RunKeeping(sandbox, TRONSEK_BIN, "--help", "out").output;
  for (const char* part : {"TRONSEK_DRIVE_C=", "TRONSEK_DRIVE_<L>=", "TRONSEK_DRIVE_A=", "/dev/sdX", ".img", "TRONSEK_FLOPPIES=",
                           "TRONSEK_FLOPPIES_FORMAT=img", "TRONSEK_IN_DRIVE=", "TRONSEK_CWD=", "TRONSEK_INSTALLER=", "TRONSEK_TRACE=",
                           "F12", "F11", "Ctrl-C", "  64 ", "  255 ", "man tronsek"}) {
    EXPECT_TRUE(Holds(help, part)) << part;
  }
  const std::string travelling = RunKeeping(sandbox, INSTALL_BIN, "--help", "out").output;
  for (const char* part : {"TRONSEK_DRIVE_A=", "/dev/sdX", ".img", "TRONSEK_FLOPPIES=", "TRONSEK_IN_DRIVE=1", "TRONSEK_CWD='A:\\'",
                           "TRONSEK_DRIVE_<L>=", "man install.exe"}) {
    EXPECT_TRUE(Holds(travelling, part)) << part;
  }
  // Both fit an 80-column terminal (counted in characters: the texts are UTF-8).
  for (const std::string& text : {help, travelling}) {
    std::size_t column = 0;
    for (unsigned char c : text) {
      if (c == '\n') {
        column = 0;
      } else if ((c & 0xC0) != 0x80) {
        EXPECT_LE(++column, 80u) << text;
      }
    }
  }
}

// The title and version of --version are those of the exit banner.
TEST(CommandLine, VersionIsTheBannersAndAFileNamedLikeAnOptionIsReachable) {
  Sandbox sandbox;
  WriteHostFile(sandbox.tools + "/-x", std::string(200000, 'x'));
  struct Case {
    std::vector<std::string> arguments;
    std::string shows;
  };
  const std::vector<Case> cases = {
      {{}, RunKeeping(sandbox, TRONSEK_BIN, "--version", "out").output},  // an empty name: the banner
      {{"./-x"}, "Taille     : 200000 octets"},
      {{"--", "-x"}, "Taille     : 200000 octets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    // Headless with TERM=dumb: only a terminal needs to place the cursor.
    ProgramRun run(TRONSEK_BIN, c.arguments, sandbox.tools, sandbox.Environment({"TERM=dumb"}), sandbox.scratch);
    run.Type(c.arguments.empty() ? "\r" : "\x1b");
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0);
    std::string shows = c.shows;
    if (!shows.empty() && shows.back() == '\n') shows.pop_back();
    EXPECT_TRUE(Holds(run.Output(), shows)) << run.Output();
  }
}

TEST(CommandLine, ATerminalThatCannotPlaceTheCursorIsRefused) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  Sandbox sandbox;
  TmuxPane pane(sandbox.scratch, sandbox.tools, sandbox.Environment());
  ASSERT_TRUE(pane.started());
  // A kind of terminal whose entry lacks `cup`, in a database of its own.
  WriteHostFile(sandbox.scratch + "/terminfo/c/crafted", harness::CompiledTerminfoEntry(true, false));
  const std::string crafted = "TERMINFO=" + sandbox.scratch + "/terminfo TERM=crafted";
  const Listing before = ListTree(sandbox.root);
  for (const char* binary : {TRONSEK_BIN, INSTALL_BIN}) {
    for (const std::string& term : {std::string("TERM=dumb"), crafted}) {
      SCOPED_TRACE(std::string(binary) + " " + term);
      pane.Run("clear; " + term + " " + binary + "; echo FIN=$?");
      const std::string name = term.substr(term.rfind("TERM="));
      EXPECT_TRUE(pane.WaitFor(": ce terminal ne sait pas placer le curseur : " + name + "\nFIN=1")) << pane.Screen();
      EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
    }
  }
  EXPECT_EQ(ListingChanges(before, ListTree(sandbox.root)), "");
}

}  // namespace
}  // namespace e2e
