// The 87-byte record: its bytes, the splitter's writer and the installer's reader with its texts.
#include <filesystem>
#include <string>

#include "common/files/install_script.h"
#include "files_fixture.h"
#include "support/cleanup_hook.h"

namespace files {
namespace {

// The copy takes all 87 bytes, zeros included, so a comparison also covers the padding after each
// text.
std::string Bytes(const std::array<std::uint8_t, InstallScript::kSize>& record) { return {record.begin(), record.end()}; }

// Both texts are shorter than their fields, so their zero padding is part of what gets checked.
// The size 3000000 is 0x2DC6C0, whose differing bytes would show a wrong byte order.
InstallScript Sample() {
  InstallScript script;
  script.signature = kSignature;
  script.version = kVersion;
  script.fileName = "ARCHIVE.ZIP"_t;
  script.installName = "Mes Jeux"_t;
  script.fileSize = 3000000;
  script.diskCount = 3;
  return script;
}

// The record as it must lie on the floppy, spelled out byte by byte.
std::string SampleBytes() {
  // Signature in bytes 0 to 2, version in 3 and 4. Built without Serialize, so a mistake in the
  // layout cannot hide in both the record and its expectation.
  std::string b = "QVZ05";
  // The length byte is appended on its own: in one literal with the name, the hex escape would run
  // on into the A of ARCHIVE.
  b += '\x0B';
  // 11 characters and one zero fill the 12-byte field at 6 to 17.
  b += "ARCHIVE.ZIP" + std::string(1, '\0');
  b += '\x08';
  // 8 characters and 54 zeros fill the 62-byte field at 19 to 80.
  b += "Mes Jeux" + std::string(54, '\0');
  // Low byte first: 0x002DC6C0 is 3000000. The explicit length keeps the final zero, at which a
  // plain C string would stop.
  b += std::string("\xC0\xC6\x2D\x00", 4);
  b += std::string("\x03\x00", 2);
  return b;
}

TEST(InstallScriptRecord, BytesOfARecord) {
  ASSERT_EQ(SampleBytes().size(), 87u);
  auto bytes = Sample().Serialize();
  EXPECT_EQ(Bytes(bytes), SampleBytes());
  // The size starts at 81 = 3 + 2 + (1 + 12) + (1 + 62), after the signature, the version and the
  // two texts with their length bytes.
  EXPECT_EQ(Bytes(bytes).substr(81, 4), std::string("\xC0\xC6\x2D\x00", 4));

  // The way back must give each field its first value, with the texts ending at their length byte
  // and not at the padding.
  InstallScript back = InstallScript::Parse(bytes);
  EXPECT_EQ(back.signature, kSignature);
  EXPECT_EQ(back.version, kVersion);
  EXPECT_EQ(harness::Utf8(back.fileName), "ARCHIVE.ZIP");
  EXPECT_EQ(harness::Utf8(back.installName), "Mes Jeux");
  EXPECT_EQ(back.fileSize, 3000000);
  EXPECT_EQ(back.diskCount, 3);
}

// The limits of both text fields, first filled exactly, then exceeded in writing, then exceeded by
// the length bytes in reading.
TEST(InstallScriptRecord, TextsFillOrAreCutToTheirRoom) {
  InstallScript script = Sample();
  script.fileName = "ABCDEFGH.XYZ"_t;  // 12 characters: the whole room
  script.installName = ShortString(std::string(62, 'n'));
  auto bytes = script.Serialize();
  EXPECT_EQ(bytes[5], 12);
  EXPECT_EQ(Bytes(bytes).substr(6, 12), "ABCDEFGH.XYZ");
  EXPECT_EQ(bytes[18], 62);
  EXPECT_EQ(Bytes(bytes).substr(19, 62), std::string(62, 'n'));
  EXPECT_EQ(harness::Utf8(InstallScript::Parse(bytes).fileName), "ABCDEFGH.XYZ");

  // 13 characters for a room of 12, and 70 for one of 62: the length bytes must state what was
  // kept, not what was asked for.
  script.fileName = "ABCDEFGHI.XYZ"_t;
  script.installName = ShortString(std::string(70, 'n'));
  bytes = script.Serialize();
  EXPECT_EQ(bytes[5], 12);
  EXPECT_EQ(bytes[18], 62);
  // From byte 81 on, size and disk count are those of the plain sample, so a text too long has not
  // spilled into them.
  EXPECT_EQ(Bytes(bytes).substr(81), Bytes(Sample().Serialize()).substr(81));

  // A hand-made length byte beyond the room: the text stops at the end of its field.
  bytes[5] = 200;
  // Only the length bytes are changed here. The fields still hold the cut texts, which is why the
  // name comes back as ABCDEFGHI.XY.
  bytes[18] = 255;
  InstallScript parsed = InstallScript::Parse(bytes);
  EXPECT_EQ(harness::Utf8(parsed.fileName), "ABCDEFGHI.XY");
  EXPECT_EQ(harness::Utf8(parsed.installName), std::string(62, 'n'));
  EXPECT_EQ(parsed.fileSize, 3000000);
}

class InstallScriptFiles : public FilesFixture {};

TEST_F(InstallScriptFiles, WriterCreatesOneRecordInTheCurrentDirectory) {
  // 500 bytes, longer than a record, so that a rewriting which left the old tail in place would
  // show.
  drives.WriteFile("c/work/INSTALL.TDX", std::string(500, 'x'));
  std::uint8_t created = 0xFF;
  // A first writing never replaces a file of that name; the run's own rewriting does.
  auto result = Run([&] { created = WriteInstallScript(files, Sample(), ScriptCreation::kNew); });
  EXPECT_EQ(created, kFileExists);
  EXPECT_EQ(drives.ReadFile("c/work/INSTALL.TDX"), std::string(500, 'x'));
  result = Run([&] { created = WriteInstallScript(files, Sample(), ScriptCreation::kRewrite); });
  // -1 means that the step returned to its caller instead of ending the program.
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(drives.ReadFile("c/work/INSTALL.TDX"), SampleBytes());
  // With the name free again, the same kNew call that was refused above must succeed.
  std::filesystem::remove(drives.driveC + "/work/INSTALL.TDX");
  result = Run([&] { created = WriteInstallScript(files, Sample(), ScriptCreation::kNew); });
  EXPECT_EQ(created, 0);
  EXPECT_EQ(drives.ReadFile("c/work/install.tdx"), SampleBytes());
}

// The same failed creation under both modes: kNew hands the code back, kRewrite ends the program.
TEST_F(InstallScriptFiles, WriterStopsAtOnceWhenTheCreationFails) {
  int hookRuns = 0;
  auto cleanup = [&] { ++hookRuns; };
  files.cleanupHook = harness::CleanupOf(cleanup);
  platform::HostDos(pc).faultHook = [](platform::DosOp op, const std::string&) {
    // The choice between 5 and 0 has type int, which the braces would refuse to narrow to a byte
    // without the cast.
    return platform::FaultResult{static_cast<std::uint8_t>(op == platform::DosOp::kCreate ? 5 : 0), {}};
  };
  std::uint8_t created = 0xFF;
  auto result = Run([&] { created = WriteInstallScript(files, Sample(), ScriptCreation::kNew); });
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(created, 5);  // the caller reports it
  result = Run([&] { WriteInstallScript(files, Sample(), ScriptCreation::kRewrite); });
  // The rewriting's creation is not checked: the write on the file that did not open is what stops.
  EXPECT_EQ(result.exitCode, kFileNotOpen);
  // Searching from position 0 tests the start of the row only, so the line number after the colon
  // may change freely.
  EXPECT_EQ(result.rows[0].rfind("Runtime error 103 at install_script.cpp:", 0), 0u) << result.rows[0];
  // Neither the returned code nor the runtime stop runs the clean-up hook, unlike the fatal
  // reports of the reader.
  EXPECT_EQ(hookRuns, 0);
}

TEST_F(InstallScriptFiles, ReaderChecksInOrder) {
  const std::string good = SampleBytes();
  // Overwrites bytes in place and keeps the length: with(3, "06") turns QVZ05 into QVZ06 and the
  // record still has 87 bytes.
  auto with = [&](std::size_t at, std::string bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
  struct Case {
    const char* what;
    std::string content;
    int exitCode;
    std::string message;  // of the fatal report; empty for no report
  };
  // The third case has both a wrong size and another version, and the size is what gets reported.
  // The last one clears just the length byte: the letters stay, yet the name counts as empty.
  const Case cases[] = {
      {"86 bytes", good.substr(0, 86), 1, "Taille (ou version ?) incorrecte"},
      {"88 bytes", good + "x", 1, "Taille (ou version ?) incorrecte"},
      {"88 bytes of a later version", with(3, "06") + "x", 1, "Taille (ou version ?) incorrecte"},
      {"lower-case signature", with(0, "qvz"), 1, "Signature incorrecte"},
      {"version 04", with(3, "04"), 1, "Version non gérée"},
      {"empty file name", with(5, std::string(1, '\0')), 1, "Nom du fichier complet incorrect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drives.WriteFile("c/work/install.tdx", c.content);
    int hookRuns = 0;
    auto cleanup = [&] { ++hookRuns; };
    files.cleanupHook = harness::CleanupOf(cleanup);
    InstallScript script;
    auto result = Run([&] { ReadInstallScript(files, script); });
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.rows[0], "Erreur lors de l'analyse du fichier TDX :");
    EXPECT_EQ(result.rows[1], "└> " + c.message + ".");
    // A fatal report runs the hook exactly once. The counter is new for each case, so runs cannot
    // add up across them.
    EXPECT_EQ(hookRuns, 1);
  }
}

TEST_F(InstallScriptFiles, ReaderWithoutScriptEndsQuietly) {
  int hookRuns = 0;
  auto cleanup = [&] { ++hookRuns; };
  files.cleanupHook = harness::CleanupOf(cleanup);
  // Starting on row 3 shows that the message is written at the cursor and not at a fixed place.
  con.SetCursorPos(0, 3);
  InstallScript script;
  auto result = Run([&] { ReadInstallScript(files, script); });
  const std::string prompt = "Lecture du script d'installation (install.tdx) ... ";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows[3], prompt + "introuvable");
  // 51 columns of prompt, 11 for the word introuvable in its own colour, and the 18 left over make
  // up the 80 of the row.
  EXPECT_EQ(AttributeRuns(result, 3), "07*51 0C*11 07*18");
  EXPECT_EQ(result.cursorRow, 4);
  EXPECT_EQ(result.cursorColumn, 0);
  // A missing script is an ordinary end with exit code 0, so no clean-up is asked for.
  EXPECT_EQ(hookRuns, 0);
}

TEST_F(InstallScriptFiles, ReaderLoadsAGoodScript) {
  InstallScript written = Sample();
  written.installName = ShortString();  // an empty installation name is accepted
  drives.WriteFile("c/work/INSTALL.TDX", Bytes(written.Serialize()));
  InstallScript script;
  // Set before the run, since an access mode is noted at the moment of closing and cannot be asked
  // for afterwards.
  WatchClosings();
  auto result = Run([&] { ReadInstallScript(files, script); });
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.rows[0], "Lecture du script d'installation (install.tdx) ... OK");
  EXPECT_EQ(AttributeRuns(result, 0), "07*51 0F*2 07*27");
  EXPECT_EQ(result.cursorRow, 1);
  EXPECT_EQ(harness::Utf8(script.fileName), "ARCHIVE.ZIP");
  EXPECT_TRUE(script.installName.empty());
  EXPECT_EQ(script.fileSize, 3000000);
  EXPECT_EQ(script.diskCount, 3);
  // Looked for and read read-only: the first floppy may be write-protected.
  EXPECT_EQ(closedAccess, std::vector<int>(2, platform::kReadOnly));
}

}  // namespace
}  // namespace files
