// The installer started where a crash.crh of any content lies, next to a destination file and a
// set of floppies: it ends through Exit with one of its exit codes, whatever the record says,
// and touches nothing outside its drives. A few key codes from the input answer its questions.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "installer/install_backup.h"
#include "installer/installer.h"
#include "support/harness.h"

namespace {

// Bytes that differ from one position to the next, so that the joins have something to move.
std::string Data(std::size_t size, std::uint32_t seed) {
  std::string data(size, '\0');
  for (auto& c : data) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader input(data, size);
  // Every wait for a floppy sleeps two screen retraces: a handful of keys keeps a run short.
  std::string keys(input.Bytes(input.Byte() % 4));
  const std::string_view record = input.Rest();

  // Fresh drives for each input: the installer makes folders and files that the next run must
  // not see. The script of the same installation lies next to the record.
  harness::TempDrives drives;
  drives.WriteFile("c/work/crash.crh", std::string(record));
  drives.WriteFile("c/work/ARCHIVE.ZIP", Data(1000, 1));
  files::InstallScript script;
  script.signature = files::kSignature;
  script.version = files::kVersion;
  script.fileName = ShortString("ARCHIVE.ZIP");
  script.installName = ShortString("Essai");
  script.fileSize = 4500;
  script.diskCount = 2;
  const auto scriptBytes = script.Serialize();
  drives.WriteFile("c/work/install.tdx", std::string(scriptBytes.begin(), scriptBytes.end()));
  drives.WriteFile("floppies/disk001/ARCHIVE.000", Data(3000, 2));
  drives.WriteFile("floppies/disk002/ARCHIVE.001", Data(1500, 3));

  platform::MachineOptions options = drives.Options(keys);
  options.ticks = harness::SteppingTicks(1000, 3);
  harness::RunResult result = harness::RunInProcess(std::move(options), [](platform::Machine& pc) { installer::Run(pc); });

  // The banner or a cancel (0), a fatal report (1), an immediate stop (its I/O result), or the
  // end of the keys while it waits (255).
  FUZZ_CHECK(result.exitCode >= 0);
  return 0;
}
