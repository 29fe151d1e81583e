#pragma once
// A floppy set made by hand (install.tdx, install.exe and the slices on disk001, disk002, ...),
// and in-process runs of the installer on it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/files/install_script.h"
#include "installer/install_backup.h"
#include "installer/installer.h"
#include "support/harness.h"

namespace installer_test {

inline constexpr char kF11 = '\x85';
inline constexpr char kF12 = '\x86';
inline constexpr char kEscape = '\x1b';
inline constexpr char kQuiet = '\0';  // nothing more typed until the next key wait

// Bytes that differ from block to block, so a duplicated or skipped stretch shows.
inline std::string TestData(std::size_t size) {
  std::string data(size, '\0');
  std::uint32_t x = 12345;
  for (auto& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return data;
}

inline std::string Bytes(const auto& array) { return std::string(array.begin(), array.end()); }

inline files::InstallScript Script(const std::string& fileName, std::int32_t fileSize, std::uint16_t diskCount,
                                   const std::string& installName = "Jeux de test") {
  files::InstallScript s;
  s.signature = files::kSignature;
  s.version = files::kVersion;
  s.fileName = ShortString(fileName);
  s.installName = ShortString(installName);
  s.fileSize = fileSize;
  s.diskCount = diskCount;
  return s;
}

struct Outcome {
  harness::RunResult result;
  std::string currentDirectory;        // DOS current directory after the run
  std::vector<std::string> traced;     // the screen at every key or line wait
  bool TracedShows(const std::string& utf8) const {
    for (const auto& s : traced)
      if (s.find(utf8) != std::string::npos) return true;
    return false;
  }
};

class InstallerTest : public ::testing::Test {
 protected:
  harness::TempDrives drives;
  std::string data = TestData(30000);
  const std::string installerFile = "MZ installer of the set";

  static std::string Counter(std::size_t n) {
    std::string digits = std::to_string(n);
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
  }
  static std::string Disk(int n) {
    return "floppies/disk" + Counter(static_cast<std::size_t>(n));
  }

  // The set the splitter would make: slices of the given sizes, the script and the installer
  // on the first floppy.
  void MakeSet(const std::vector<std::size_t>& sliceSizes, const std::string& fileName = "ARCHIVE.ZIP") {
    std::size_t at = 0;
    std::string stem = fileName.substr(0, fileName.find('.'));
    for (std::size_t i = 0; i < sliceSizes.size(); ++i) {
      drives.WriteFile(Disk(static_cast<int>(i) + 1) + "/" + stem + "." + Counter(i), data.substr(at, sliceSizes[i]));
      at += sliceSizes[i];
    }
    data.resize(at);
    WriteScript(Script(fileName, static_cast<std::int32_t>(at), static_cast<std::uint16_t>(sliceSizes.size())));
    drives.WriteFile(Disk(1) + "/install.exe", installerFile);
  }
  void WriteScript(const files::InstallScript& script) { drives.WriteFile(Disk(1) + "/install.tdx", Bytes(script.Serialize())); }

  // Options for a run started in the root of the first floppy (or in `hostDir`).
  platform::MachineOptions Options(const std::string& keys, const std::string& hostDir = {}) {
    auto options = drives.Options(keys);
    options.dos.hostWorkingDirectory = hostDir.empty() ? drives.root + "/" + Disk(1) : hostDir;
    options.tracePath = drives.root + "/trace.txt";
    std::filesystem::remove(options.tracePath);
    return options;
  }

  // Runs the installer; `floppy` puts that floppy in the drive first (0 leaves the box as is).
  Outcome RunInstaller(platform::MachineOptions options, int floppy = 0, platform::FaultHook fault = {}) {
    platform::Machine machine(std::move(options));
    if (floppy > 0 && platform::HostDos(machine).box() != nullptr) platform::HostDos(machine).box()->Insert(floppy);
    platform::HostDos(machine).faultHook = std::move(fault);
    Outcome run;
    run.result = harness::RunOn(machine, [](platform::Machine& pc) { installer::Run(pc); });
    ShortString dir;
    machine.dos().CurrentDirectory(0, dir);
    run.currentDirectory = harness::Str(dir);
    std::string trace = drives.ReadFile("trace.txt");
    for (std::size_t from = 0; from < trace.size();) {
      std::size_t end = trace.find("----\n", from);
      if (end == std::string::npos) end = trace.size();
      run.traced.push_back(trace.substr(from, end - from));
      from = end + 5;
    }
    return run;
  }

  std::string Dest(const std::string& relative = {}) const { return drives.driveC + "/DEST" + (relative.empty() ? "" : "/" + relative); }
  std::string DestFile(const std::string& name) const { return drives.ReadFile("c/DEST/" + name); }
  bool DestHas(const std::string& name) const { return drives.Exists("c/DEST/" + name); }

  // The row of the final screen that holds `utf8`, or -1.
  static int RowOf(const harness::RunResult& r, const std::string& utf8) {
    for (std::size_t i = 0; i < r.rows.size(); ++i)
      if (r.rows[i].find(utf8) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  installer::InstallBackup Record() const {
    std::string bytes = DestFile("crash.crh");
    std::array<std::uint8_t, installer::InstallBackup::kSize> raw{};
    EXPECT_EQ(bytes.size(), raw.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
    return installer::InstallBackup::Parse(raw);
  }
};

}  // namespace installer_test
