// What the splitter writes on a mounted medium is on it when the next floppy is asked for: each
// file written there is synced with its folder at its close. The floppy box, host folders that
// nobody takes out, is never synced. Seen from outside with strace.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// The fsync calls of a trace written by strace -e trace=fsync.
int SyncCalls(const std::string& trace) {
  int count = 0;
  for (std::size_t at = trace.find("fsync("); at != std::string::npos; at = trace.find("fsync(", at + 1)) ++count;
  return count;
}

TEST(MediumSync, FilesWrittenOnAMountedMediumAreSyncedAtTheirCloseAndTheBoxIsNot) {
  ASSERT_EQ(RunCommand({"strace", "-V"}).status, 0) << "strace is needed (scripts/setup-deps installs it)";
  for (bool mounted : {false, true}) {
    SCOPED_TRACE(mounted ? "mounted folder" : "floppy box");
    Sandbox sandbox;
    const std::string source = PatternBytes(1500000, 4);
    WriteHostFile(sandbox.data + "/big.bin", source);
    const std::string a = sandbox.At("a"), trace = sandbox.scratch + "/fsync.trace";
    fs::create_directories(a);
    // The leak check of a sanitizer build cannot run under ptrace.
    std::vector<std::string> extra = {"ASAN_OPTIONS=detect_leaks=0"};
    if (mounted) extra.push_back("TRONSEK_DRIVE_A=" + a);
    // A sanitizer build's leak check cannot run under a tracer and would fail the run at its end.
    extra.push_back("ASAN_OPTIONS=detect_leaks=0");
    ProgramRun run("/usr/bin/strace", {"-f", "-qq", "-e", "trace=fsync", "-o", trace, TRONSEK_BIN, sandbox.data + "/big.bin"},
                   sandbox.tools, sandbox.Environment(extra), sandbox.scratch);
    std::string failure;
    std::vector<Step> steps = SplitterToFirstFloppy();
    steps.push_back({"Veuillez insérer la disquette n°2", ""});
    ASSERT_TRUE(Drive(run, steps, failure)) << failure;
    std::string first;
    if (mounted) {  // the first medium out, an empty one in
      first = ReadHostFile(a + "/big.000");
      fs::rename(a, sandbox.At("a1"));
      fs::create_directories(a);
      run.Type("\r");
    } else {
      run.Type(std::string(kF12) + "\r");
    }
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    const int calls = SyncCalls(ReadHostFile(trace));
    if (mounted) {
      // install.tdx, install.exe and two slices, each with its folder.
      EXPECT_GE(calls, 8) << ReadHostFile(trace);
      EXPECT_TRUE(first + ReadHostFile(a + "/big.001") == source);
    } else {
      EXPECT_EQ(calls, 0) << ReadHostFile(trace);
    }
  }
}

}  // namespace
}  // namespace e2e
