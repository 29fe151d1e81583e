/*
 * Turns a DOS run and a Linux run into the same kind of Ending, so that a test can compare the two
 * directly. Both work on the same host folders and nothing is reset between runs, so a test
 * deletes what the first run made before it starts the second.
 */
#include "dos/two_builds.h"

#include <filesystem>

#include "e2e/process.h"

namespace dosbox {
namespace fs = std::filesystem;

// The paths and the bench are built from sandbox, which must stay declared before them in the
// class.
TwoBuilds::TwoBuilds()
    : work(sandbox.driveC + "/TRAVAIL"), data(sandbox.driveC + "/FICHIERS"), floppy(sandbox.At("a")), bench_(sandbox.driveC) {
  for (const auto& folder : {work, data, floppy}) fs::create_directories(folder);
}

Ending TwoBuilds::RunDos(const std::string& directory, const std::string& line, const std::string& keys, bool withFloppy,
                         const std::string& image) {
  FloppyDrive drive;
  // Without a floppy, `image` is ignored and the drive keeps its default state.
  if (withFloppy) {
    drive.kind = image.empty() ? FloppyDrive::Kind::kFolder : FloppyDrive::Kind::kImage;
    drive.hostPath = image.empty() ? floppy : image;
  }
  auto results = bench_.Run(drive, {{directory, line, keys}}, lastLog);
  return {results[0].exitCode, ScreenAsUtf8(results[0].output)};
}

Ending TwoBuilds::RunLinux(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::string& hostDirectory, const std::string& keys, bool withFloppy) {
  std::vector<std::string> extra;
  if (withFloppy) extra.push_back("TRONSEK_DRIVE_A=" + floppy);
  e2e::ProgramRun run(binary, arguments, hostDirectory, sandbox.Environment(extra), sandbox.scratch);
  run.Type(keys);
  // Closing the input after the last key gives a program that asks for more an end of input, so
  // Wait is not left blocked at a prompt.
  run.CloseInput();
  Ending ending;
  ending.exitCode = run.Wait();
  ending.screen = run.Output();
  return ending;
}

std::string TwoBuilds::MakeSource(const std::string& name, std::size_t size, unsigned seed) {
  std::string bytes = e2e::PatternBytes(size, seed);
  e2e::WriteHostFile(data + "/" + name, bytes);
  return bytes;
}

void TwoBuilds::EmptyFloppy() {
  // Only the contents go; the folder itself must remain for the next run's A:.
  for (const auto& entry : fs::directory_iterator(floppy)) fs::remove_all(entry.path());
}

}  // namespace dosbox
