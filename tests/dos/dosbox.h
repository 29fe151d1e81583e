#pragma once
// DOSBox as a test bench: one headless emulator run (SDL's dummy video driver) with C: and A:
// mounted from host folders (or A: from a floppy image), running a list of DOS command lines one
// after another. Each command reads its standard input from a file of key bytes and writes its
// standard output to a file, and its exit code is caught by a batch ladder of `if errorlevel`,
// so the test compares all three on the host once the emulator has ended.
#include <string>
#include <vector>

namespace dosbox {

struct Command {
  std::string directory;  // where it starts, "C:\OUTILS" (made current on its drive)
  std::string line;       // "INSTALL.EXE" or "TRONSEK.EXE C:\DONNEES\BIG.BIN"
  std::string keys;       // standard input, one key code a byte (see the programs' key contract)
};

struct Result {
  int exitCode = -1;   // -1: the command never ended (the emulator was stopped)
  std::string output;  // standard output, as the program wrote it (code page 437)
};

// What drive A: is for one run.
struct FloppyDrive {
  enum class Kind { kNone, kFolder, kImage } kind = Kind::kNone;
  std::string hostPath;
  // A folder's free space as DOSBox reports it, in KiB (it never falls as files are written);
  // 0: DOSBox's own figure.
  int freeKilobytes = 0;
};

class Bench {
 public:
  // `driveC`: the host folder behind C:. Files of the bench itself (the batch, key files,
  // outputs, the emulator's configuration) live in a folder of their own, mounted as T:.
  explicit Bench(std::string driveC);
  ~Bench();
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Runs the commands in one emulator session; one result per command. `log` receives the
  // emulator's own output when something went wrong (for the failure message).
  std::vector<Result> Run(const FloppyDrive& floppy, const std::vector<Command>& commands, std::string& log,
                          int timeoutSeconds = 120);

  const std::string& driveC() const { return driveC_; }

 private:
  std::string driveC_;
  std::string bench_;  // T:
};

// Code page 437 text as lines of UTF-8 with trailing blanks cut and CR LF turned into LF: the
// form in which the Linux programs print their final screen.
std::string ScreenAsUtf8(const std::string& cp437);

// Where the DOS build put its programs (TRONSEK.EXE, INSTALL.EXE, PROBE.COM).
std::string DosProgram(const std::string& name);

}  // namespace dosbox
