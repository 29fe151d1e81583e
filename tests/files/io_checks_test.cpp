// Opening, creating and probing files, block transfers, and the directory services, on a
// temporary drive C: (current directory C:\WORK).
#include <filesystem>

#include "files_fixture.h"
#include "support/cleanup_hook.h"

namespace files {
namespace {

namespace fs = std::filesystem;

class IoChecksTest : public FilesFixture {
 protected:
  // A host path for checks made past the DOS layer. The spelling must be the one on the host,
  // where case may matter.
  std::string Host(const std::string& relative) const { return drives.driveC + "/" + relative; }
};

// An extension is added only to a name without one, whether given with its dot or not. The dot in
// the folder V1.0 does not count as one, and install.tdx stays as it is. The last two cases tell a
// missing file (2) from a missing folder (3).
TEST_F(IoChecksTest, OpenExistingCompletesTheName) {
  drives.WriteFile("c/V1.0/LISEZMOI.TDX", "script");
  drives.WriteFile("c/DONNEES/LISEZMOI", "texte");
  drives.WriteFile("c/work/install.tdx", "tdx");
  struct Case {
    ShortString name, extension;
    std::uint8_t mode;
    ShortString completed;
    std::uint8_t result;
  };
  WatchClosings();
  const Case cases[] = {
      {"C:\\V1.0\\LISEZMOI"_t, "tdx"_t, 0, "C:\\V1.0\\LISEZMOI.tdx"_t, 0},
      {"C:\\V1.0\\LISEZMOI"_t, ".tdx"_t, 2, "C:\\V1.0\\LISEZMOI.tdx"_t, 0},
      {"install.tdx"_t, "tdx"_t, 0, "install.tdx"_t, 0},
      {"C:\\DONNEES\\LISEZMOI"_t, ""_t, 2, "C:\\DONNEES\\LISEZMOI."_t, 0},  // the trailing dot names the same file
      {"C:\\DONNEES\\ABSENT"_t, ""_t, 0, "C:\\DONNEES\\ABSENT."_t, 2},
      {"C:\\NULLEPART\\X.TXT"_t, ""_t, 0, "C:\\NULLEPART\\X.TXT"_t, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(harness::Utf8(c.name) + " + " + harness::Utf8(c.extension));
    File file;
    // OpenExisting completes the name in place, so each case hands it a copy. The completed name
    // is expected even when the opening fails.
    ShortString name = c.name;
    EXPECT_EQ(files.OpenExisting(file, c.mode, name, c.extension), c.result);
    EXPECT_EQ(harness::Utf8(name), harness::Utf8(c.completed));
    EXPECT_EQ(harness::Utf8(file.name), harness::Utf8(c.completed));
    EXPECT_EQ(file.isOpen(), c.result == 0);
    // Emptied just before the closing, so that the list holds this file's mode and nothing from
    // the opening or from earlier cases.
    closedAccess.clear();
    if (file.isOpen()) files.Close(file);
    // Open in this call's mode, whatever the case before opened with.
    if (c.result == 0) {
      EXPECT_EQ(closedAccess, std::vector<int>{c.mode});
    }
  }
}

// One File variable goes through an opening, a creation over it, a failed creation and a new
// opening; none of them may inherit the mode or the open state of the one before.
TEST_F(IoChecksTest, CreateForWritingEmptiesAndLeavesTheFileReadWrite) {
  drives.WriteFile("c/work/GROS.BIN", std::string(10000, 'x'));
  File file;
  ShortString name = "GROS.BIN"_t;
  ASSERT_EQ(files.OpenExisting(file, platform::kReadOnly, name, ""_t), 0);
  // Watching starts after the first opening, so the first closing recorded is that of the
  // read-only file which CreateForWriting finds still open.
  WatchClosings();
  // The file held read-only is closed first, and the one created is reopened read-write.
  ASSERT_EQ(files.CreateForWriting(file, "gros.bin"_t), 0);
  EXPECT_EQ(closedAccess.front(), platform::kReadOnly);
  // The 10000 old bytes must be gone although the name was given in lower case: it is the same
  // file to DOS.
  EXPECT_EQ(files.FileSize(file), 0);
  const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
  std::uint16_t done = 0;
  EXPECT_EQ(files.BlockWrite(file, hello, 5, done), 0);
  // Reading back from position 1 through the same File gives "ello", which proves that it is open
  // for reading as well as writing.
  files.Seek(file, 1);
  std::uint8_t back[4] = {};
  EXPECT_EQ(files.BlockRead(file, back, 4, done), 0);
  EXPECT_EQ(std::string(back, back + 4), "ello");
  files.Close(file);
  // The last closing is that of the reopened file, so its mode is the one the transfers above
  // worked with.
  EXPECT_EQ(closedAccess.back(), platform::kReadWrite);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(drives.ReadFile("c/work/GROS.BIN"), "hello");

  // A creation that fails leaves the file closed; the next transfer on it fails as "not open",
  // and the next opening has the mode it asks for.
  EXPECT_EQ(files.CreateForWriting(file, "C:\\NULLEPART\\X.000"_t), 3);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(files.BlockWrite(file, hello, 5, done), kFileNotOpen);
  EXPECT_EQ(files.BlockRead(file, back, 4, done), kFileNotOpen);
  // The last successful opening of this variable was read-write. Asking for read-only now must not
  // bring that mode back.
  ASSERT_EQ(files.OpenExisting(file, platform::kReadOnly, name, ""_t), 0);
  closedAccess.clear();
  files.Close(file);
  EXPECT_EQ(closedAccess, std::vector<int>{platform::kReadOnly});
}

// One number carries both answers: zero or more is a size, below zero is the DOS error negated. An
// empty file gives 0 and therefore exists; a missing one gives -2.
TEST_F(IoChecksTest, ProbesGiveSizeOrNegatedResult) {
  drives.WriteFile("c/work/VIDE.TXT", "");
  drives.WriteFile("c/work/DIX.TXT", "0123456789");
  struct Case {
    ShortString name;
    std::int32_t size;
  };
  const Case cases[] = {
      {"vide.txt"_t, 0}, {"C:\\WORK\\DIX.TXT"_t, 10}, {"absent.txt"_t, -2}, {"C:\\NULLEPART\\DIX.TXT"_t, -3}};
  WatchClosings();
  for (const auto& c : cases) {
    SCOPED_TRACE(harness::Utf8(c.name));
    closedAccess.clear();
    EXPECT_EQ(files.FileSizeOf(c.name), c.size);
    // The code is kept here with its own sign: -2 from the probe goes with 2 in lastIoResult.
    EXPECT_EQ(files.lastIoResult, c.size < 0 ? -c.size : 0);
    EXPECT_EQ(files.FileExists(c.name), c.size >= 0);
    EXPECT_EQ(files.lastIoResult, c.size < 0 ? -c.size : 0);
    // Both probes looked at the file read-only.
    const std::vector<int> readOnly(c.size >= 0 ? 2 : 0, platform::kReadOnly);
    // One closing for FileSizeOf and one for FileExists when the file is there; none when the
    // opening failed, as there is nothing to close.
    EXPECT_EQ(closedAccess, readOnly);
  }
}

TEST_F(IoChecksTest, ShortTransfersAndDosErrors) {
  drives.WriteFile("c/work/DIX.TXT", "0123456789");
  File file;
  ShortString name = "DIX.TXT"_t;
  ASSERT_EQ(files.OpenExisting(file, 2, name, ""_t), 0);
  std::uint8_t buffer[16] = {};
  std::uint16_t done = 0;
  EXPECT_EQ(files.BlockRead(file, buffer, 4, done), 0);
  EXPECT_EQ(done, 4);
  // 6 of the 10 bytes remain after the first 4. The call reports an error but still delivers those
  // 6 and moves the position to the end.
  EXPECT_EQ(files.BlockRead(file, buffer, 10, done), kReadPastEnd);
  EXPECT_EQ(done, 6);
  EXPECT_EQ(files.FilePos(file), 10);

  // The write succeeds with code 0 but takes 3 bytes, which BlockWrite has to notice by the count;
  // the read fails with a code of its own, which must come through unchanged.
  platform::HostDos(pc).faultHook = [](platform::DosOp op, const std::string&) {
    if (op == platform::DosOp::kWrite) return platform::FaultResult{0, 3};
    if (op == platform::DosOp::kRead) return platform::FaultResult{161, {}};
    return platform::FaultResult{};
  };
  EXPECT_EQ(files.BlockWrite(file, buffer, 8, done), kShortWrite);
  EXPECT_EQ(done, 3);
  // Back at the start there are bytes to read, so the result cannot be mistaken for the end of the
  // file.
  files.Seek(file, 0);
  EXPECT_EQ(files.BlockRead(file, buffer, 4, done), 161);
  platform::HostDos(pc).faultHook = nullptr;
  files.Close(file);
}

TEST_F(IoChecksTest, TruncateAndErase) {
  drives.WriteFile("c/work/DIX.TXT", "0123456789");
  File file;
  ShortString name = "dix.txt"_t;
  ASSERT_EQ(files.OpenExisting(file, 2, name, ""_t), 0);
  // Truncate cuts at the current position: at 3, the bytes 0, 1 and 2 stay and the position does
  // not move.
  files.Seek(file, 3);
  files.Truncate(file);
  EXPECT_EQ(files.FileSize(file), 3);
  EXPECT_EQ(files.FilePos(file), 3);
  files.Close(file);
  EXPECT_EQ(drives.ReadFile("c/work/DIX.TXT"), "012");
  // Erase goes by the name the File still holds after its closing.
  files.Erase(file);
  // Spelled as the file was made: on a host that tells case apart, the lower-case name would be
  // absent in any event and prove nothing.
  EXPECT_FALSE(fs::exists(Host("work/DIX.TXT")));
}

// Operations that return no code end the program with it instead. Each case runs one such step and
// checks the exit code, the source file named on the screen and that no clean-up ran.
TEST_F(IoChecksTest, UncheckedFailuresStopAtOnce) {
  int hookRuns = 0;
  auto cleanup = [&] { ++hookRuns; };
  files.cleanupHook = harness::CleanupOf(cleanup);
  struct Case {
    const char* what;
    std::function<void(File&)> step;
    int exitCode;
    // The two probe cases name io_checks.cpp instead, because there the failing close or size
    // query is called from inside the library.
    const char* where = "io_checks_test.cpp";  // the operation's caller, named in the stop
  };
  // A DOS that fails one kind of operation with `code` and lets every other one through.
  auto failOn = [](platform::DosOp failing, std::uint8_t code) {
    // Captured by value: the returned function is called long after the parameters of failOn are
    // gone.
    return [failing, code](platform::DosOp op, const std::string&) {
      return platform::FaultResult{op == failing ? code : std::uint8_t{0}, {}};
    };
  };
  const Case cases[] = {
      {"close of a file never opened", [&](File& f) { files.Close(f); }, kFileNotOpen},
      {"size of a file never opened", [&](File& f) { files.FileSize(f); }, kFileNotOpen},
      {"seek on a file never opened", [&](File& f) { files.Seek(f, 0); }, kFileNotOpen},
      {"erase of a missing file", [&](File& f) { f.name = "ABSENT.TXT"_t; files.Erase(f); }, 2},
      // Only the opening of a probe may fail softly.
      {"close after a probe that opened",
       [&](File&) {
         // Set inside the step, as the loop removes the hook before each case. The opening passes
         // and the closing after it fails.
         platform::HostDos(pc).faultHook = failOn(platform::DosOp::kClose, 6);
         files.FileExists("DIX.TXT"_t);
       },
       6, "io_checks.cpp"},
      {"size query of a probe",
       [&](File&) {
         platform::HostDos(pc).faultHook = failOn(platform::DosOp::kSize, 162);
         files.FileSizeOf("DIX.TXT"_t);
       },
       162, "io_checks.cpp"},
  };
  // The probes need a file that exists: with a missing one they would return softly and never
  // reach the close or the size query.
  drives.WriteFile("c/work/DIX.TXT", "0123456789");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::HostDos(pc).faultHook = nullptr;
    // The message is looked for in row 0, so each case sets the screen up anew instead of writing
    // below the one before.
    con.SetTextMode();
    File file;
    auto result = Run([&] { c.step(file); });
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Only the start of the row is compared, up to the colon, which leaves the line number open.
    EXPECT_EQ(result.rows[0].rfind("Runtime error " + std::to_string(c.exitCode) + " at " + c.where + ":", 0), 0u)
        << result.rows[0];
    EXPECT_EQ(result.rows[0].back(), '.');
  }
  platform::HostDos(pc).faultHook = nullptr;
  // One counter for the whole table: not a single one of these stops may have run the hook.
  EXPECT_EQ(hookRuns, 0);
}

TEST_F(IoChecksTest, DirectoriesAndDrives) {
  fs::create_directories(drives.root + "/d/DATA");
  auto options = drives.Options();
  options.dos.environment["TRONSEK_DRIVE_D"] = drives.root + "/d";
  // A machine of its own, because the fixture's was built before drive D: was added to the
  // options. The console and the files below must both be tied to this one.
  platform::Machine machine(std::move(options));
  console::Console console(machine);
  Files dosFiles(machine, console);

  EXPECT_EQ(harness::Utf8(dosFiles.CurrentDirectory()), "C:\\work");  // the host spelling
  EXPECT_EQ(dosFiles.MakeDirectory("SOUS"_t), 0);
  EXPECT_TRUE(fs::is_directory(drives.workDir + "/SOUS"));
  EXPECT_EQ(dosFiles.MakeDirectory("C:\\WORK\\SOUS"_t), 5);  // already there

  // The steps are one sequence, not separate cases: each starts from the drive and directories
  // left by those before it.
  struct Step {
    ShortString path;
    std::uint8_t result;
    const char* current;
  };
  // "C:" leads back to C:\work\SOUS because the first step went there. The unknown drive (15) and
  // the missing folder (3) leave the current directory as it was. Changing the order changes the
  // expected directories.
  const Step steps[] = {
      {"SOUS"_t, 0, "C:\\work\\SOUS"},
      {"d:\\data"_t, 0, "D:\\DATA"},   // the drive is selected first
      {"C:"_t, 0, "C:\\work\\SOUS"},  // a drive alone keeps its own directory
      {"D:"_t, 0, "D:\\DATA"},
      {"Q:"_t, 15, "D:\\DATA"},
      {"Q:\\JEUX"_t, 15, "D:\\DATA"},
      {"\\"_t, 0, "D:\\"},
      {"D:\\ABSENT"_t, 3, "D:\\"},
      {"C:\\"_t, 0, "C:\\"},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(dosFiles.ChangeDirectory(s.path), s.result) << harness::Utf8(s.path);
    // Checked after refused changes too, since a failure must not leave the drive switched.
    EXPECT_EQ(harness::Utf8(dosFiles.CurrentDirectory()), s.current) << harness::Utf8(s.path);
  }
}

}  // namespace
}  // namespace files
