// The installer's first read: whatever lies in install.tdx, ReadInstallScript either loads a
// sound record or ends the program through the fatal report; it never reads past the file or
// leaves a half-checked record behind.
#include <cstdint>
#include <string>

#include "common/console/console.h"
#include "common/files/files.h"
#include "common/files/install_script.h"
#include "fuzz/fuzz_check.h"
#include "support/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Fresh drives for each input (libFuzzer ends with _Exit: nothing static would be removed).
  harness::TempDrives drives;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  drives.WriteFile("c/work/install.tdx", bytes);

  platform::Machine pc(drives.Options());
  console::Console con(pc);
  files::Files files(pc, con);
  files::InstallScript script;
  bool loaded = false;
  int code = -1;
  try {
    files::ReadInstallScript(files, script);
    loaded = true;
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }

  if (loaded) {
    FUZZ_CHECK(size == files::InstallScript::kSize);
    FUZZ_CHECK(script.signature == files::kSignature && script.version == files::kVersion);
    FUZZ_CHECK(!script.fileName.empty());
    std::array<std::uint8_t, files::InstallScript::kSize> record{};
    std::copy_n(data, record.size(), record.begin());
    const files::InstallScript direct = files::InstallScript::Parse(record);
    FUZZ_CHECK(direct.fileName == script.fileName && direct.installName == script.installName);
    FUZZ_CHECK(direct.fileSize == script.fileSize && direct.diskCount == script.diskCount);
  } else {
    // A record that is refused is a fatal report of the installer.
    FUZZ_CHECK(code == files.fatalExitCode);
  }
  return 0;
}
