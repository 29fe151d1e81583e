// A program as a process: the environment, the working directory and the terminal (or the
// standard streams) make the machine; the exit code comes back through ProgramExit.
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/linux/utf8.h"
#include "platform/linux/headless.h"
#include "platform/linux/linux_machine.h"
#include "platform/program.h"
#include "platform/linux/renderer.h"
#include "platform/linux/screen_text.h"
#include "platform/linux/terminal.h"

extern char** environ;

namespace platform {
namespace {

void WriteText(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// "<program>: <what><detail>" and a line feed on the standard error, in one write.
void Complain(const std::string& name, std::string_view what, std::string_view detail) {
  std::string line = name;
  line += ": ";
  line += what;
  line += detail;
  line += '\n';
  WriteText(STDERR_FILENO, line);
}

std::string ProgramName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "tronsek";
  const char* slash = std::strrchr(argv[0], '/');
  return slash != nullptr ? slash + 1 : argv[0];
}

std::string WorkingDirectory() {
  std::string buffer(4096, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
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

}  // namespace

int RunProgram(int argc, char** argv, void (*program)(Machine&, std::string_view firstArgument)) {
  const std::string name = ProgramName(argc, argv);
  std::signal(SIGPIPE, SIG_IGN);  // a closed output is a write error, not a silent death
  std::signal(SIGXFSZ, SIG_IGN);  // a file past the size limit is a full disk (EFBIG), not a kill

  MachineOptions options;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals != nullptr) options.dos.environment[std::string(*entry, static_cast<std::size_t>(equals - *entry))] = equals + 1;
  }
  options.dos.hostWorkingDirectory = WorkingDirectory();
  if (auto trace = options.dos.environment.find("TRONSEK_TRACE"); trace != options.dos.environment.end())
    options.tracePath = trace->second;

  const auto& environment = options.dos.environment;
  auto colourTerm = environment.find("COLORTERM");
  bool truecolor = colourTerm != environment.end() && (colourTerm->second == "truecolor" || colourTerm->second == "24bit");
  bool stdinIsTerminal = isatty(STDIN_FILENO) == 1;
  bool stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;

  // Keys from a terminal are decoded and the screen is drawn live; keys from a script or a pipe
  // are key codes and only the final screen is shown (in colour when a person is watching).
  auto term = environment.find("TERM");
  bool alternateScreen = term == environment.end() || HasAlternateScreen(term->second);
  if (stdinIsTerminal) options.frontend = TerminalFrontend::Open({truecolor, stdoutIsTerminal, alternateScreen});
  if (!options.frontend) {
    std::function<void(const Video&)> final = [stdoutIsTerminal, truecolor](const Video& video) {
      WriteText(STDOUT_FILENO, stdoutIsTerminal ? ColouredFinalScreen(video, truecolor) : ScreenText(video));
    };
    options.frontend = std::make_unique<HeadlessFrontend>(std::make_unique<FdByteSource>(STDIN_FILENO), std::move(final));
  }

  Machine machine(std::move(options));
  if (!HostDos(machine).setupError().empty()) {
    Complain(name, HostDos(machine).setupError(), {});
    return 1;
  }
  std::string argument;
  if (kProgramReadsArgument && argc > 1 && !HostDos(machine).ArgumentToDos(argv[1], argument)) {
    // Either a character that code page 437 lacks, or an absolute path on no mapped drive.
    std::string converted;
    bool nameFits = cp437::FromUtf8(argv[1], converted);
    Complain(name,
             nameFits ? "aucun lecteur ne contient ce chemin (TRONSEK_DRIVE_<lettre>) : "
                      : "nom impossible à écrire en page de codes 437 : ",
             Printable(argv[1]));
    return 1;
  }
  try {
    program(machine, argument);
    machine.Exit(0);
  } catch (const ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& failure) {
    try {
      machine.Exit(1);
    } catch (const ProgramExit&) {
    }
    Complain(name, "erreur interne : ", failure.what());
    return 1;
  }
}

}  // namespace platform
