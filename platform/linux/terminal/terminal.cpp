#include "platform/linux/terminal/terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/linux/utf8.h"
#include "platform/linux/terminal/screen_text.h"
#include "platform/linux/terminal/terminfo.h"

namespace platform {
namespace {

// Alternate screen, no automatic wrap at the right edge (the last cell must not scroll), no
// cursor until the first frame places it.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
// Where the alternate screen is missing, the program's screen is still there after leaving: home
// and wipe it, so the final screen printed next stands alone at the top, as DOS leaves it.
constexpr char kWipeSequence[] = "\x1b[H\x1b[2J";

// The signals that end a process, sent (SIGTERM, SIGHUP, SIGINT, SIGQUIT) or of a fault: a
// program that crashes still leaves the terminal usable.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
// The signals that stop a process from outside (kill -TSTP, a background read or write).
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];

// What a signal handler needs to give the terminal back: the one piece of process-wide state,
// since a handler cannot reach the frontend object. All zero at start (no room taken in the
// program file); `waking` tells that wakeWrite holds the pipe, `wakePending` that a wake-up
// came since the pipe was last read (so a frame reads it only then). The last frame's screen is
// kept in two slots (the frontend fills the one not in use, then flips `finalSlot`): killed, a
// program still leaves its screen in the normal output, drawn by the handler itself.
struct SignalState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t waking = 0;
  volatile sig_atomic_t wakePending = 0;
  volatile sig_atomic_t finalSlot = 0;
  volatile sig_atomic_t finalReady = 0;
  int fd = 0;
  int wakeWrite = 0;
  int finalFd = 0;
  bool wipeAtLeave = false;  // no alternate screen
  bool truecolor = false;
  std::uint8_t finalScreen[2][Video::kScreenBytes]{};
  std::uint8_t finalCursorRow[2]{};
  termios saved{};
  termios raw{};
  struct sigaction previous[kFatalCount]{};
  struct sigaction previousStop[kStopCount]{};
  struct sigaction previousWinch{}, previousCont{};
};
SignalState signalState;

// `held`: a frame, dropped once the terminal is given back half-way (a stop): the whole screen
// is drawn again when the program has it back.
void WriteAll(int fd, const char* data, std::size_t size, bool held = false) {
  while (size > 0 && (!held || signalState.active)) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal went away: nothing more to show
    }
  }
}
void WriteAll(int fd, const std::string& s) { WriteAll(fd, s.data(), s.size()); }
void WriteToFd(void* fd, const char* data, std::size_t size) { WriteAll(*static_cast<int*>(fd), data, size); }

// The terminal's modes and screen as they were before the program: a normal end and a signal alike.
void WriteLeave(int fd) {
  WriteAll(fd, kLeaveSequence, sizeof kLeaveSequence - 1);
  if (signalState.wipeAtLeave) WriteAll(fd, kWipeSequence, sizeof kWipeSequence - 1);
}

void OnFatalSignal(int signalNumber) {
  if (signalState.active) {
    WriteLeave(signalState.fd);
    tcsetattr(signalState.fd, TCSANOW, &signalState.saved);
    signalState.active = 0;
    std::atomic_signal_fence(std::memory_order_acquire);
    int slot = signalState.finalSlot;
    // A hang-up took the terminal away: nothing to leave on it.
    if (signalNumber != SIGHUP && signalState.finalReady) {
      WriteColouredFinalScreen(signalState.finalScreen[slot], signalState.finalCursorRow[slot], signalState.truecolor,
                               WriteToFd, &signalState.finalFd);
    }
  }
  // The handler was installed with SA_RESETHAND: raised again, the signal ends the process as
  // it would have without us, once this handler returns.
  raise(signalNumber);
}

// Stopped, the program gives the terminal back first, so that the shell the user returns to
// works; continued, it takes it again and draws the whole screen (HandleWakeUps).
void OnStopSignal(int signalNumber) {
  int saved = errno;
  if (signalState.active) {
    WriteLeave(signalState.fd);
    tcsetattr(signalState.fd, TCSANOW, &signalState.saved);
    signalState.active = 0;
  }
  // The stop itself, as without us; this handler is back once the process goes on.
  struct sigaction plain{}, mine{};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signalNumber, &plain, &mine);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  sigaction(signalNumber, &mine, nullptr);
  errno = saved;
}

void OnWakeSignal(int signalNumber) {
  int saved = errno;
  char tag = signalNumber == SIGWINCH ? 'w' : 'c';
  if (signalState.waking) {
    signalState.wakePending = 1;
    (void)!write(signalState.wakeWrite, &tag, 1);
  }
  errno = saved;
}

}  // namespace

bool HasAlternateScreen(std::string_view term) { return term != "linux" && !term.starts_with("linux-"); }

bool CanAddressCursor(const char* term) {
  if (*term == '\0' || std::strcmp(term, "dumb") == 0) return false;
  return TerminfoCursorAddressing(term) != CursorAddressing::kNo;
}

std::unique_ptr<TerminalFrontend> TerminalFrontend::Open(const Settings& settings) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    close(fd);
    return nullptr;
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TerminalFrontend>(new TerminalFrontend(fd, pipeFds[0], pipeFds[1], settings));
}

TerminalFrontend::TerminalFrontend(int fd, int wakeRead, int wakeWrite, const Settings& settings)
    : fd_(fd), wakeRead_(wakeRead), wakeWrite_(wakeWrite), settings_(settings), source_(fd, wakeRead),
      renderer_(settings.truecolor) {}

TerminalFrontend::~TerminalFrontend() {
  Stop();
  close(wakeRead_);
  close(wakeWrite_);
  close(fd_);
}

void TerminalFrontend::Start() {
  if (started_) return;
  started_ = true;
  termios saved{};
  if (tcgetattr(fd_, &saved) != 0) saved = {};
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No ISIG: Ctrl-C is a key here, as it is to a DOS program reading the keyboard.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  signalState.fd = fd_;
  signalState.wakeWrite = wakeWrite_;
  signalState.finalFd = settings_.stdoutIsTerminal ? STDOUT_FILENO : fd_;
  signalState.finalReady = 0;
  signalState.truecolor = settings_.truecolor;
  signalState.wipeAtLeave = !settings_.alternateScreen;
  signalState.waking = 1;
  signalState.saved = saved;
  signalState.raw = raw;
  struct sigaction fatal{};
  fatal.sa_handler = OnFatalSignal;
  fatal.sa_flags = SA_RESETHAND;
  sigemptyset(&fatal.sa_mask);
  for (std::size_t i = 0; i < kFatalCount; ++i) sigaction(kFatalSignals[i], &fatal, &signalState.previous[i]);
  struct sigaction wake{};
  wake.sa_handler = OnWakeSignal;
  wake.sa_flags = SA_RESTART;
  sigemptyset(&wake.sa_mask);
  sigaction(SIGWINCH, &wake, &signalState.previousWinch);
  sigaction(SIGCONT, &wake, &signalState.previousCont);
  struct sigaction stop{};
  stop.sa_handler = OnStopSignal;
  stop.sa_flags = SA_RESTART;
  // Giving the terminal back from the background must not stop the process half-way.
  sigemptyset(&stop.sa_mask);
  for (int signalNumber : kStopSignals) sigaddset(&stop.sa_mask, signalNumber);
  for (std::size_t i = 0; i < kStopCount; ++i) sigaction(kStopSignals[i], &stop, &signalState.previousStop[i]);

  tcsetattr(fd_, TCSANOW, &raw);
  WriteAll(fd_, kEnterSequence, sizeof kEnterSequence - 1);
  signalState.active = 1;
  QuerySize();
  renderer_.Invalidate();
}

void TerminalFrontend::Stop() {
  if (!started_) return;
  started_ = false;
  signalState.active = 0;
  WriteLeave(fd_);
  tcsetattr(fd_, TCSANOW, &signalState.saved);
  for (std::size_t i = 0; i < kFatalCount; ++i) sigaction(kFatalSignals[i], &signalState.previous[i], nullptr);
  for (std::size_t i = 0; i < kStopCount; ++i) sigaction(kStopSignals[i], &signalState.previousStop[i], nullptr);
  sigaction(SIGWINCH, &signalState.previousWinch, nullptr);
  sigaction(SIGCONT, &signalState.previousCont, nullptr);
  signalState.waking = 0;
}

void TerminalFrontend::QuerySize() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  }
}

bool TerminalFrontend::HandleWakeUps() {
  if (!signalState.wakePending) return false;
  signalState.wakePending = 0;  // before the reading: a signal during it leaves its byte for next time
  char tags[64];
  bool any = false;
  for (ssize_t n; (n = read(wakeRead_, tags, sizeof tags)) > 0;) {
    any = true;
    // Back from a stop: the shell may have changed the terminal's modes meanwhile. Continued in
    // the background, the program stops again here until it is in the foreground.
    if (std::memchr(tags, 'c', static_cast<std::size_t>(n)) != nullptr && started_) {
      tcsetattr(fd_, TCSANOW, &signalState.raw);
      WriteAll(fd_, kEnterSequence, sizeof kEnterSequence - 1);
      signalState.active = 1;
    }
  }
  if (any) {
    QuerySize();
    renderer_.Invalidate();
  }
  return any;
}

void TerminalFrontend::WaitForRoom() {
  bool asked = false;
  int shownColumns = 0, shownRows = 0;
  while (columns_ < 80 || rows_ < 24) {
    if (!asked || shownColumns != columns_ || shownRows != rows_) {
      // Lines cut at the right edge (autowrap is off); on a terminal of fewer than three rows
      // the first ones scroll away, the size stays.
      char out[128];
      int n = std::snprintf(out, sizeof out,
                            "\x1b[0m\x1b[H\x1b[2JAgrandissez le terminal :\r\n80x24 au minimum\r\n(actuellement %dx%d)",
                            columns_, rows_);
      WriteAll(fd_, out, static_cast<std::size_t>(n));
      asked = true;
      shownColumns = columns_;
      shownRows = rows_;
    }
    pollfd p{wakeRead_, POLLIN, 0};
    poll(&p, 1, 500);  // a resize wakes us; the timeout covers a missed signal
    HandleWakeUps();
    QuerySize();
  }
  if (asked) {
    // Keys typed at the message were not meant for the program's prompts.
    while (source_.Next(0) >= 0) {
    }
    decoder_.Clear();
    renderer_.Invalidate();
  }
}

void TerminalFrontend::Show() {
  WaitForRoom();
  renderer_.SetWanted(lastVideo_, lastStatus_, !lastStatus_.empty() && rows_ > 25, rows_ < 25 ? 24 : 25);
  frame_.clear();
  renderer_.Frame(frame_);
  if (!frame_.empty()) WriteAll(fd_, frame_.data(), frame_.size(), true);
}

void TerminalFrontend::Draw(const Video& video, std::string_view status) {
  Start();
  HandleWakeUps();
  lastVideo_ = video;
  if (status != lastStatusUtf8_) {  // it changes only with the floppy in the box
    lastStatusUtf8_.assign(status);
    cp437::FromUtf8(status, lastStatus_);
  }
  drawnOnce_ = true;
  Show();
  int spare = 1 - signalState.finalSlot;
  std::memcpy(signalState.finalScreen[spare], video.memory.data(), Video::kScreenBytes);
  signalState.finalCursorRow[spare] = video.cursorRow;
  std::atomic_signal_fence(std::memory_order_release);
  signalState.finalSlot = spare;
  signalState.finalReady = 1;
}

KeyPoll TerminalFrontend::NextKey(bool wait, Keystroke& key) {
  Start();
  KeyPoll result = decoder_.Next(source_, wait ? -1 : 0, key);
  if (result == KeyPoll::kNone && wait && HandleWakeUps() && drawnOnce_) Show();
  return result;
}

void TerminalFrontend::Finish(const Video& video) {
  Stop();
  std::string coloured = ColouredFinalScreen(video, settings_.truecolor);
  if (settings_.stdoutIsTerminal) {
    WriteAll(STDOUT_FILENO, coloured);
  } else {
    WriteAll(fd_, coloured);
    WriteAll(STDOUT_FILENO, ScreenText(video));
  }
}

}  // namespace platform
