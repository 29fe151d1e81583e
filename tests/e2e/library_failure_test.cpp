// A failure of the C++ library in a running program (here its copy buffer cannot be allocated):
// nothing unwinds to the start, yet the program ends as at any other end, its final screen
// shown, then one line on standard error naming the failure, and exit code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/process.h"
#include "e2e/sandbox.h"

namespace e2e {
namespace {

TEST(LibraryFailure, TheScreenIsGivenBackAndTheFailureNamed) {
  Sandbox sandbox;
  WriteHostFile(sandbox.tools + "/big.dat", PatternBytes(200000, 1));  // beside install.exe
  // A sanitizer's runtime wants to be the first library; the preloaded one only replaces
  // operator new[] and delete[].
  ProgramRun run(TRONSEK_BIN, {"big.dat"}, sandbox.tools,
                 sandbox.Environment({"LD_PRELOAD=" NO_LARGE_ARRAYS_LIB, "ASAN_OPTIONS=verify_asan_link_order=0"}),
                 sandbox.scratch);
  run.CloseInput();
  EXPECT_EQ(run.Wait(), 1);
  const std::string output = run.Output();
  const std::string line = "tronsek: erreur interne : std::bad_alloc\n";
  ASSERT_GE(output.size(), line.size()) << output;
  EXPECT_EQ(output.substr(output.size() - line.size()), line) << output;
  // The final screen (25 lines, blank here: nothing was drawn yet) comes first.
  const std::string screen = output.substr(0, output.size() - line.size());
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25) << output;
}

}  // namespace
}  // namespace e2e
