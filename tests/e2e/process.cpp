/*
 * Starts child processes and follows them from outside, in two ways. A tool is run to its end in
 * one call, which returns its output and status together. A program under test keeps running while
 * keys go in through a pipe and its screens and output are read back from two files in the scratch
 * folder. Waiting for a screen and waiting for the end can both reap the child, so they share
 * `ended_` and `status_`: once it is reaped, its pid is not waited on or signalled again.
 */
#include "e2e/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/sandbox.h"

namespace e2e {
namespace {

// The pointers lead into `strings`, which must stay alive and unchanged until exec; the null at
// the end is the terminator exec needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Follows the shell's convention: exit(3) gives 3, death by SIGKILL (9) gives 137.
int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A fresh file name in `folder` (the file is made empty, so that no two runs share it).
std::string UniqueFile(const std::string& folder, const std::string& stem) {
  std::string pattern = folder + "/" + stem + "-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd >= 0) close(fd);
  return pattern;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    std::vector<std::string> copy = argv;
    auto pointers = Pointers(copy);
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  // While the parent holds a write end, read would never return 0 and the loop below would not
  // end.
  close(fds[1]);
  CommandResult result;
  char buffer[4096];
  // The pipe is drained before waitpid: a child with more output than the pipe holds would block
  // in write and never exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = StatusCode(status);
  return result;
}

ProgramRun::ProgramRun(const std::string& binary, const std::vector<std::string>& arguments,
                       const std::string& workingDirectory, std::vector<std::string> environment,
                       const std::string& scratch) {
  std::signal(SIGPIPE, SIG_IGN);  // typing into a program that already ended is not fatal here
  outputPath_ = UniqueFile(scratch, "output");
  tracePath_ = UniqueFile(scratch, "trace");
  environment.push_back("TRONSEK_TRACE=" + tracePath_);
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int fds[2];
  // Close-on-exec drops the child's own copy of the write end, so that CloseInput really gives it
  // an end of input. The copy made by dup2 stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[0], STDIN_FILENO);
    int out = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    setsid();  // no controlling terminal: the program must take the headless road
    // Comes after the output file is opened and before execve: a relative scratch path is resolved
    // from the test's folder, a relative binary from the new one.
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    auto args = Pointers(argv);
    auto env = Pointers(environment);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  close(fds[0]);
  input_ = fds[1];
}

ProgramRun::~ProgramRun() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait(Milliseconds(5000));
  }
  CloseInput();
}

void ProgramRun::Type(std::string_view keys) {
  while (input_ >= 0 && !keys.empty()) {
    ssize_t n = write(input_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ProgramRun::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::vector<std::string> ProgramRun::Screens() const {
  std::string trace = ReadHostFile(tracePath_);
  std::vector<std::string> screens;
  // Only screens closed by the five-character separator count; one still being written waits for a
  // later poll.
  for (std::size_t start = 0, end; (end = trace.find("----\n", start)) != std::string::npos; start = end + 5)
    screens.push_back(trace.substr(start, end - start));
  return screens;
}

bool ProgramRun::WaitForScreen(const std::string& text, Milliseconds timeout) {
  return WaitForAnyScreen({text}, timeout) == 0;
}

// Each match moves `screensSeen_` past its screen: found at index 2, the next search starts at 3,
// so a repeated prompt must be shown again to match.
int ProgramRun::WaitForAnyScreen(const std::vector<std::string>& texts, Milliseconds timeout) {
  int found = -1;
  PollUntil(
      [&] {
        auto screens = Screens();
        for (std::size_t i = screensSeen_; i < screens.size(); ++i) {
          for (std::size_t t = 0; t < texts.size(); ++t) {
            if (Holds(screens[i], texts[t])) {
              screensSeen_ = i + 1;
              found = static_cast<int>(t);
              return true;
            }
          }
        }
        int status = 0;
        if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) {
          ended_ = true;
          status_ = StatusCode(status);
          return false;  // one more look: the last screen may have been written just before
        }
        return ended_;
      },
      timeout);
  return found;
}

std::string ProgramRun::LastScreen() const {
  auto screens = Screens();
  return screens.empty() ? std::string() : screens.back();
}

int ProgramRun::Wait(Milliseconds timeout) {
  if (ended_) return status_;
  bool done = PollUntil(
      [&] {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = StatusCode(status);
        return true;
      },
      timeout);
  if (!done) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // A timeout gives -1, not the 137 of a SIGKILL sent through Kill.
    status_ = -1;
  }
  ended_ = true;
  return status_;
}

void ProgramRun::Kill(int signal) {
  // Does not reap the child; Wait must follow to collect the status.
  if (!ended_) kill(pid_, signal);
}

std::string ProgramRun::Output() const { return ReadHostFile(outputPath_); }

}  // namespace e2e
