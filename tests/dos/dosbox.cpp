/*
 * Runs DOS programs in a headless emulator and hands their exit codes and output back to the host.
 * Bench::Run writes the key files and one batch into its temporary folder, which the configuration
 * mounts as T:, then starts DOSBox and collects the result files. The two sides talk through
 * files, so the input must be in place before the emulator starts and the results are read after
 * it has ended.
 */
#include "dos/dosbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/process.h"
#include "e2e/sandbox.h"
#include "platform/linux/utf8.h"

namespace dosbox {
namespace fs = std::filesystem;

namespace {

std::string Configuration(const std::string& driveC, const std::string& bench, const FloppyDrive& floppy) {
  std::ostringstream out;
  out << "[sdl]\nfullscreen=false\noutput=surface\n"
         "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
         "[render]\nframeskip=10\n"
         "[cpu]\ncore=auto\ncputype=auto\ncycles=max\n"
         "[mixer]\nnosound=true\n"
         "[midi]\nmpu401=none\nmididevice=none\n"
         "[sblaster]\nsbtype=none\n"
         "[gus]\ngus=false\n"
         "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         "[joystick]\njoysticktype=none\n"
         "[dos]\nkeyboardlayout=none\n"
         "[autoexec]\n";
  // [autoexec] has to be the last section above, because the mounts and the batch call are
  // appended to it as its commands.
  out << "mount c \"" << driveC << "\"\n";
  out << "mount t \"" << bench << "\"\n";
  if (floppy.kind == FloppyDrive::Kind::kFolder) {
    out << "mount a \"" << floppy.hostPath << "\" -t floppy";
    if (floppy.freeKilobytes > 0) out << " -freesize " << floppy.freeKilobytes;
    out << "\n";
  }
  if (floppy.kind == FloppyDrive::Kind::kImage) out << "imgmount a \"" << floppy.hostPath << "\" -t floppy\n";
  // `call` brings control back here after the batch, so that `exit` can close the emulator.
  out << "call T:\\RUN.BAT\nexit\n";
  return out.str();
}

// DOS batch lines (CR LF) that run command `n` and write its exit code to T:\CODEn.TXT. An
// `if errorlevel` line with a redirection would truncate the file whether or not it holds, so
// the ladder jumps to one label per code instead.
std::string BatchFor(const Command& command, std::size_t n) {
  const std::string id = std::to_string(n);
  std::ostringstream out;
  // `cd` does not change the current drive, so the drive letter and colon are cut from the
  // directory and issued first.
  std::string drive = command.directory.substr(0, 2);
  out << drive << "\r\ncd " << command.directory << "\r\n";
  out << command.line << " <T:\\KEYS" << id << ".IN >T:\\OUT" << id << ".TXT\r\n";
  // `if errorlevel N` holds for every code from N up, so the ladder must descend: for exit code 3
  // the tests 255 to 4 fail and 3 is the first to jump.
  for (int code = 255; code >= 0; --code) out << "if errorlevel " << code << " goto c" << id << "_" << code << "\r\n";
  for (int code = 255; code >= 0; --code)
    out << ":c" << id << "_" << code << "\r\necho " << code << ">T:\\CODE" << id << ".TXT\r\ngoto done" << id << "\r\n";
  out << ":done" << id << "\r\n";
  return out.str();
}

}  // namespace

Bench::Bench(std::string driveC) : driveC_(std::move(driveC)) {
  std::string pattern = (fs::temp_directory_path() / "tronsek-dosbox-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself; on failure bench_ stays empty and the
  // destructor removes nothing.
  bench_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

Bench::~Bench() {
  std::error_code ignored;
  if (!bench_.empty()) fs::remove_all(bench_, ignored);
}

std::vector<Result> Bench::Run(const FloppyDrive& floppy, const std::vector<Command>& commands, std::string& log,
                               int timeoutSeconds) {
  std::error_code ignored;
  // Old files must go first: a CODE0.TXT from an earlier run would pass for the exit code of a
  // command that never ended.
  for (const auto& entry : fs::directory_iterator(bench_, ignored)) fs::remove_all(entry.path(), ignored);
  std::string batch = "@echo off\r\n";
  for (std::size_t i = 0; i < commands.size(); ++i) {
    e2e::WriteHostFile(bench_ + "/KEYS" + std::to_string(i) + ".IN", commands[i].keys);
    batch += BatchFor(commands[i], i);
  }
  e2e::WriteHostFile(bench_ + "/RUN.BAT", batch);
  // The configuration lives outside T:, so that the programs cannot see it.
  const std::string home = bench_ + ".home";
  fs::create_directories(home, ignored);
  e2e::WriteHostFile(home + "/dosbox.conf", Configuration(driveC_, bench_, floppy));

  // `timeout` stops a hanging emulator after timeoutSeconds and kills it 5 seconds later if it is
  // still running.
  e2e::CommandResult run = e2e::RunCommand(
      {"env", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home, "timeout", "-k", "5",
       std::to_string(timeoutSeconds), "dosbox", "-conf", home + "/dosbox.conf", "-exit"});
  fs::remove_all(home, ignored);

  std::vector<Result> results(commands.size());
  bool complete = true;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // The ladder writes this file after the command has returned; without a code the result keeps
    // its -1.
    std::string code = e2e::ReadHostFile(bench_ + "/CODE" + std::to_string(i) + ".TXT");
    if (!code.empty()) {
      results[i].exitCode = std::atoi(code.c_str());
    } else {
      complete = false;
    }
    results[i].output = e2e::ReadHostFile(bench_ + "/OUT" + std::to_string(i) + ".TXT");
  }
  // The log depends on the code files, not on the emulator's status: if each command left one, it
  // is empty.
  log = complete ? std::string() : "dosbox ended with status " + std::to_string(run.status) + ":\n" + run.output;
  return results;
}

std::string ScreenAsUtf8(const std::string& cp437) {
  std::string out;
  std::istringstream lines(cp437);
  for (std::string line; std::getline(lines, line);) {
    // The CR goes before the blanks, as it would hide them from the trimming: "ab  \r" becomes
    // "ab".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += platform::cp437::ToUtf8(line) + "\n";
  }
  return out;
}

std::string DosProgram(const std::string& name) { return std::string(TRONSEK_DOS_BUILD_DIR) + "/" + name; }

}  // namespace dosbox
