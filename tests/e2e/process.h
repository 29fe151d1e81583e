#pragma once
// Starting the real binaries and the system's tools as child processes.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace e2e {

using Milliseconds = std::chrono::milliseconds;
inline constexpr Milliseconds kPatience{20000};  // what any single wait may take at most

struct CommandResult {
  int status = -1;  // exit code, or 128 + signal
  std::string output;  // standard output and error together
};

// Runs a tool (searched in PATH) to its end.
CommandResult RunCommand(const std::vector<std::string>& argv);

// One program run without a terminal: its standard input is a pipe the test types into (one
// key code per byte), its output goes to a file, and TRONSEK_TRACE collects the screen at every
// key wait, which is how the test knows where the program waits. Killed when dropped.
class ProgramRun {
 public:
  ProgramRun(const std::string& binary, const std::vector<std::string>& arguments, const std::string& workingDirectory,
             std::vector<std::string> environment, const std::string& scratch);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void Type(std::string_view keys);
  void CloseInput();
  // Waits for a screen, shown at a key wait after the last one found, that holds `text`; false
  // when the program ended or the time ran out first.
  bool WaitForScreen(const std::string& text, Milliseconds timeout = kPatience);
  // The same for the first of several texts: its index, or -1.
  int WaitForAnyScreen(const std::vector<std::string>& texts, Milliseconds timeout = kPatience);
  // The last screen in the trace ("" before the first key wait).
  std::string LastScreen() const;
  // Waits for the end: exit code, 128 + signal, or -1 when it had to be killed.
  int Wait(Milliseconds timeout = kPatience);
  void Kill(int signal);
  // Whether its end was seen (then Wait gives its code at once).
  bool Ended() const { return ended_; }
  // Standard output and error so far (the final screen once it ended).
  std::string Output() const;
  pid_t pid() const { return pid_; }

 private:
  std::vector<std::string> Screens() const;

  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
  bool ended_ = false;
  std::string outputPath_, tracePath_;
  std::size_t screensSeen_ = 0;
};

// Polls `condition` every few milliseconds until it holds or `timeout` runs out.
template <typename Condition>
bool PollUntil(Condition condition, Milliseconds timeout = kPatience);

}  // namespace e2e

#include <thread>

template <typename Condition>
bool e2e::PollUntil(Condition condition, Milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Milliseconds(15));
  }
}
