/*
 * Gives tests a throwaway set of drives on the host and runs a program flow on a machine inside
 * the test process. Options points a machine at the temporary folders, RunInProcess builds that
 * machine and hands it to RunOn, and RunOn turns its final state into a RunResult that Text and
 * Shows then search. The TempDrives object must outlive the runs that use its options, since its
 * destructor deletes the folders.
 */
#include "support/harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/linux/linux_machine.h"
#include "platform/linux/terminal/screen_text.h"
#include "support/machine_probe.h"

namespace harness {
namespace fs = std::filesystem;

TempDrives::TempDrives() {
  std::string pattern = (fs::temp_directory_path() / "tronsek-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so `pattern` holds the real folder name only after this
  // call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root = pattern;
  driveC = root + "/c";
  workDir = driveC + "/work";
  floppies = root + "/floppies";
  // Creates driveC too, as the parent of workDir.
  fs::create_directories(workDir);
  fs::create_directories(floppies);
  fs::create_directories(root + "/home");
}

TempDrives::~TempDrives() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

platform::MachineOptions TempDrives::Options(std::string keys) const {
  platform::MachineOptions options;
  options.dos.environment = {
      {"TRONSEK_DRIVE_C", driveC},
      {"TRONSEK_FLOPPIES", floppies},
      {"HOME", root + "/home"},
  };
  options.dos.hostWorkingDirectory = workDir;
  options.keys = std::move(keys);
  return options;
}

void TempDrives::WriteFile(const std::string& relative, const std::string& bytes) const {
  fs::path path = fs::path(root) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDrives::ReadFile(const std::string& relative) const {
  std::ifstream in(fs::path(root) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDrives::Exists(const std::string& relative) const { return fs::exists(fs::path(root) / relative); }

std::string RunResult::Text() const {
  // Only trailing empty rows go: with text in rows 0 and 2 alone, count drops from 25 to 3 and the
  // empty row 1 stays as a blank line.
  std::size_t count = rows.size();
  while (count > 0 && rows[count - 1].empty()) --count;
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += '\n';
    text += rows[i];
  }
  return text;
}

bool RunResult::Shows(const std::string& utf8) const {
  for (const auto& row : rows)
    if (row.find(utf8) != std::string::npos) return true;
  return false;
}

RunResult RunOn(platform::Machine& machine, const std::function<void(platform::Machine&)>& program) {
  RunResult result;
  try {
    // Only ProgramExit is caught; any other exception passes through to the caller and no result
    // is made.
    program(machine);
  } catch (const platform::ProgramExit& exit) {
    result.exitCode = exit.code;
  }
  // Every run: no file deleted or renamed while the program held it open. The fuzz targets run
  // programs through here too and have no test framework, so the fault stops the process.
  if (platform::HostDos(machine).removedWhileOpen != 0) {
    std::fprintf(stderr, "a file was deleted or renamed while it was open\n");
    std::abort();
  }
  result.rows = ScreenRows(machine.video);
  // Copied out because RunInProcess destroys its machine on return, while the result lives on.
  result.memory.assign(machine.video.memory.begin(), machine.video.memory.begin() + platform::Video::kScreenBytes);
  result.cursorColumn = machine.video.cursorColumn;
  result.cursorRow = machine.video.cursorRow;
  result.frames = platform::MachineProbe::FramesDrawn(machine);
  return result;
}

int HostOpenAccess(const std::string& hostPath) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The links under /proc/self/fd name resolved paths, so symlinks in `hostPath` have to be
  // resolved before comparing.
  const fs::path wanted = fs::weakly_canonical(hostPath, error);
  int access = -1;
  bool several = false;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", error)) {
    // The error test comes after read_symlink has set it: a failed read gives an empty path, which
    // could equal an empty `wanted`.
    if (fs::read_symlink(fd.path(), error) != wanted || error) continue;
    // "flags:" in octal; its two low bits are O_RDONLY (0), O_WRONLY (1) or O_RDWR (2), which
    // DOS numbers the same way.
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    std::string field, flags;
    while (info >> field && field != "flags:") {
    }
    if (!(info >> flags)) continue;
    // For example, flags 0100002 in octal leave 2, read and write.
    const int mode = static_cast<int>(std::stoul(flags, nullptr, 8) & 3);
    // Two descriptors with the same mode still count as one answer; modes 0 and then 2 set
    // `several`, which later matches never clear.
    several = several || (access >= 0 && access != mode);
    access = mode;
  }
  return several ? -1 : access;
}

RunResult RunInProcess(platform::MachineOptions options, const std::function<void(platform::Machine&)>& program) {
  platform::Machine machine(std::move(options));
  return RunOn(machine, program);
}

std::function<std::uint32_t()> SteppingTicks(std::uint32_t start, std::uint32_t step) {
  return [now = start, step]() mutable {
    // The reading is taken before the step: start 100 and step 5 give 100, 105, 110. The sum wraps
    // at 32 bits, and a copy of the function counts on by itself.
    std::uint32_t value = now;
    now += step;
    return value;
  };
}

std::string ScreenText(const platform::Video& video) { return platform::ScreenText(video); }

std::vector<std::string> ScreenRows(const platform::Video& video) {
  std::vector<std::string> rows;
  for (std::size_t row = 0; row < platform::Video::kRows; ++row) rows.push_back(platform::ScreenRowText(video, row));
  return rows;
}

}  // namespace harness
