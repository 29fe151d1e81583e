// A failure of the C++ library in a running program (here no large array can be had, and the cut
// needs one once it is confirmed): nothing unwinds to the start, yet the program ends as at any
// other end, its final screen shown, then one line on standard error naming the failure, and exit
// code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

TEST(LibraryFailure, TheScreenIsGivenBackAndTheFailureNamed) {
  Sandbox sandbox;
  WriteHostFile(sandbox.tools + "/big.dat", PatternBytes(2000000, 1));  // beside install.exe
  // A sanitizer's runtime wants to be the first library; the preloaded one only replaces
  // operator new[] and delete[].
  ProgramRun run(TRONSEK_BIN, {"big.dat"}, sandbox.tools,
                 sandbox.Environment({"LD_PRELOAD=" NO_LARGE_ARRAYS_LIB, "ASAN_OPTIONS=verify_asan_link_order=0"}),
                 sandbox.scratch);
  std::string failure;
  ASSERT_TRUE(Drive(run, {{"Entrez le nom de l'installation", "Essai\r"}, {"Ces informations sont-elles exactes ?", "\r"}},
                    failure))
      << failure;
  EXPECT_EQ(run.Wait(), 1);
  const std::string output = run.Output();
  const std::string line = "tronsek: erreur interne : std::bad_alloc\n";
  ASSERT_GE(output.size(), line.size()) << output;
  EXPECT_EQ(output.substr(output.size() - line.size()), line) << output;
  // The final screen (25 lines, the cut begun) comes first.
  const std::string screen = output.substr(0, output.size() - line.size());
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25) << output;
  EXPECT_TRUE(Holds(screen, "[ Découpe des fichiers sur le disque dur ]")) << output;
}

}  // namespace
}  // namespace e2e
