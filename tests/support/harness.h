#pragma once
// Running a whole program flow in-process: a temporary set of drives, the options of a machine
// that uses them, and the outcome of a run (exit code and final screen).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/linux_machine.h"
#include "platform/linux/utf8.h"
#include "platform/short_string.h"

namespace harness {

// A short string's bytes as they are, and in UTF-8 (for comparisons and messages).
inline std::string Str(const ShortString& text) { return std::string(text.view()); }
inline std::string Utf8(const ShortString& text) { return platform::cp437::ToUtf8(text.view()); }

// A temporary folder holding drive C: ("c"), a working directory inside it ("c/work") and an
// empty floppy box ("floppies"); removed with everything in it at the end.
class TempDrives {
 public:
  TempDrives();
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  std::string root;        // the temporary folder
  std::string driveC;      // root + "/c", what C:\ names
  std::string workDir;     // driveC + "/work", the host working directory (C:\WORK)
  std::string floppies;    // root + "/floppies", the box behind A:

  // Options with TRONSEK_DRIVE_C, TRONSEK_FLOPPIES, HOME (inside root) and the working
  // directory set, and `keys` as the headless key script. Change what a test needs afterwards.
  platform::MachineOptions Options(std::string keys = {}) const;

  // A host file under root: written (folders made) or read back whole.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
};

struct RunResult {
  int exitCode = -1;              // the code given to Exit; -1 when the flow returned without it
  std::vector<std::string> rows;  // the 25 final rows in UTF-8, trailing blanks cut
  std::vector<std::uint8_t> memory;  // the 4000 bytes of the shown page
  std::uint8_t cursorColumn = 0, cursorRow = 0;
  std::uint64_t frames = 0;

  std::uint8_t CharAt(std::size_t column, std::size_t row) const { return memory[row * 160 + column * 2]; }
  std::uint8_t AttrAt(std::size_t column, std::size_t row) const { return memory[row * 160 + column * 2 + 1]; }
  // The rows joined by line feeds, without the trailing empty rows.
  std::string Text() const;
  // True when some row contains `utf8`.
  bool Shows(const std::string& utf8) const;
};

// The access mode this process holds the host file `hostPath` open with, as the kernel reports
// it and DOS numbers it (0 read-only, 1 write-only, 2 read and write); -1 when it is not open, or
// open with several.
int HostOpenAccess(const std::string& hostPath);

// Builds a machine from `options`, runs `program` on it and catches ProgramExit.
RunResult RunInProcess(platform::MachineOptions options, const std::function<void(platform::Machine&)>& program);
// The same on a machine the test built itself (to look at it afterwards).
RunResult RunOn(platform::Machine& machine, const std::function<void(platform::Machine&)>& program);

// A tick counter for MachineOptions::ticks that starts at `start` and moves on by `step` at
// every reading (a program that reads the clock around each block sees time pass).
std::function<std::uint32_t()> SteppingTicks(std::uint32_t start, std::uint32_t step);

// The 25 rows of the shown page, each ended by a line feed (as printed at exit).
std::string ScreenText(const platform::Video& video);
std::vector<std::string> ScreenRows(const platform::Video& video);

}  // namespace harness
