// A program as a process: the environment, the working directory and the terminal (or the
// standard streams) make the machine, and the machine's exit path ends the process.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <cxxabi.h>

#include "platform/linux/standard_error.h"
#include "platform/linux/utf8.h"
#include "platform/linux/terminal/headless.h"
#include "platform/linux/linux_machine.h"
#include "platform/program.h"
#include "platform/linux/terminal/renderer.h"
#include "platform/linux/terminal/screen_text.h"
#include "platform/linux/terminal/terminal.h"

extern char** environ;

namespace platform {
namespace {

void WriteText(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}


const char* ProgramName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "tronsek";
  const char* slash = std::strrchr(argv[0], '/');
  return slash != nullptr ? slash + 1 : argv[0];
}

std::string WorkingDirectory() {
  // glibc sizes the buffer itself, however deep the folder.
  char* path = getcwd(nullptr, 0);
  std::string copy = path != nullptr ? path : "";
  std::free(path);
  return copy;
}

// The argument as the terminal can show it: bytes that are not UTF-8 written as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  for (std::size_t used = 0; !text.empty(); text.remove_prefix(used)) {
    auto byte = static_cast<unsigned char>(text.front());
    if (cp437::DecodeOne(text, used) < 0 && used == 1 && byte >= 0x80) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out.append(text.substr(0, used));
    }
  }
  return out;
}

// The process's one machine, for the end of a run that nothing unwinds to.
struct Process {
  Machine* machine = nullptr;
  const char* name = "tronsek";
  const char* failure = nullptr;  // set when the library failed (an allocation, a length)
};
Process process;

[[noreturn]] void EndProcess(std::uint8_t code) {
  if (process.failure != nullptr) Complain(process.name, "erreur interne : ", process.failure);
  std::exit(code);
}

// A failure of the C++ library (memory exhausted, an impossible length) that nothing catches:
// the screen and the terminal are given back as at any end, the failure is named on the
// standard error and the exit code is 1. The programs carry no unwind tables, so this runs
// where the failure happened.
[[noreturn]] void OnLibraryFailure() {
  if (process.failure != nullptr || process.machine == nullptr) std::abort();  // a failure while ending
  process.failure = "";
  const std::type_info* type = abi::__cxa_current_exception_type();
  int status = 0;
  char* named = type != nullptr ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr;
  process.failure = named != nullptr ? named : type != nullptr ? type->name() : "arrêt imprévu";
  process.machine->Exit(1);
}

}  // namespace

int RunProgram(int argc, char** argv, void (*program)(Machine&, std::string_view firstArgument)) {
  // A closed standard stream would hand its number to the next file opened: the screen would be
  // written into a destination file, a file to cut read as keys. Each is made valid first.
  // The lower ones being valid, the opening takes exactly the closed number.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
  }
  const char* name = ProgramName(argc, argv);
  const ProgramInfo& info = kProgramInfo;
  // The options come first and touch nothing: no box is made, no terminal mode changed. A file
  // whose name starts with '-' is reached as ./-x, or after "--".
  int fileArgument = 1;
  if (const char* first = argc > 1 ? argv[1] : ""; first[0] == '-' && first[1] != '\0') {
    bool version = std::strcmp(first, "-V") == 0 || std::strcmp(first, "--version") == 0;
    if (version || std::strcmp(first, "-h") == 0 || std::strcmp(first, "--help") == 0) {
      WriteText(STDOUT_FILENO, version ? info.version : info.help);
      return 0;
    }
    if (std::strcmp(first, "--") != 0) {
      Complain(name, "option inconnue (voir --help) : ", first);
      return 64;
    }
    fileArgument = 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed output is a write error, not a silent death
  std::signal(SIGXFSZ, SIG_IGN);  // a file past the size limit is a full disk (EFBIG), not a kill

  MachineOptions options;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals != nullptr) options.dos.environment[std::string_view(*entry, static_cast<std::size_t>(equals - *entry))] = equals + 1;
  }
  options.dos.hostWorkingDirectory = WorkingDirectory();
  options.dos.lockDrivesFor = name;
  if (const char* trace = std::getenv("TRONSEK_TRACE"); trace != nullptr) options.tracePath = trace;
  options.endProcess = EndProcess;

  const char* colourTerm = std::getenv("COLORTERM");
  bool truecolor = colourTerm != nullptr && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
  bool stdinIsTerminal = isatty(STDIN_FILENO) == 1;
  bool stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;

  // Keys from a terminal are decoded and the screen is drawn live; keys from a script or a pipe
  // are key codes and only the final screen is shown (in colour when a person is watching).
  const char* term = std::getenv("TERM");
  bool alternateScreen = term == nullptr || HasAlternateScreen(term);
  if (stdinIsTerminal && term != nullptr && !CanAddressCursor(term)) {
    Complain(name, "ce terminal ne sait pas placer le curseur : TERM=", term);
    return 1;
  }
  if (stdinIsTerminal) options.frontend = TerminalFrontend::Open({truecolor, stdoutIsTerminal, alternateScreen});
  if (!options.frontend) {
    std::function<void(const Video&)> final = [stdoutIsTerminal, truecolor](const Video& video) {
      WriteText(STDOUT_FILENO, stdoutIsTerminal ? ColouredFinalScreen(video, truecolor) : ScreenText(video));
    };
    options.frontend = std::make_unique<HeadlessFrontend>(std::make_unique<FdByteSource>(STDIN_FILENO), std::move(final));
  }

  process.name = name;
  Machine machine(std::move(options));
  if (!HostDos(machine).setupError().empty()) {
    Complain(name, HostDos(machine).setupError(), {});
    return 1;
  }
  std::string argument;
  if (kProgramReadsArgument && argc > fileArgument && !HostDos(machine).ArgumentToDos(argv[fileArgument], argument)) {
    // Either a character that code page 437 lacks, or an absolute path on no mapped drive.
    std::string converted;
    bool nameFits = cp437::FromUtf8(argv[fileArgument], converted);
    Complain(name,
             nameFits ? "aucun lecteur ne contient ce chemin (TRONSEK_DRIVE_<lettre>) : "
                      : "nom impossible à écrire en page de codes 437 : ",
             Printable(argv[fileArgument]));
    return 1;
  }
  process.machine = &machine;
  std::set_terminate(OnLibraryFailure);
  program(machine, argument);
  machine.Exit(0);
}

}  // namespace platform
