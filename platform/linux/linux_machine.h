#pragma once
// platform/linux/: a Linux program's start-up and end (main, the run as a process, the exit
// path, the environment) and the machine that ties the terminal (terminal/) to the drives
// (drives/).
//
// The machine on Linux: what it is made from (the environment, a terminal or a key script), the
// exception its exit path throws, and the run of a program as a process.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/drives/linux_dos.h"
#include "platform/machine.h"

namespace platform {

// Thrown by Machine::Exit once the terminal has been given back, unless the machine ends its
// process (MachineOptions::endProcess); tests catch it.
struct ProgramExit {
  std::uint8_t code;
};
// Throws it: the one throw of the layers (program_exit.cpp, built with exception support).
[[noreturn]] void ThrowProgramExit(std::uint8_t code);

class Frontend;  // terminal or headless: draws the screen, supplies key bytes (frontend.h)

struct MachineOptions {
  DosConfig dos;
  // Headless input: every byte is one key code (00h: nothing more is typed until the program
  // next waits for a key; 85h/86h: F11/F12). Used when `frontend` is null.
  std::string keys;
  // Where the final screen is printed at exit (25 lines of UTF-8, trailing blanks cut) when no
  // terminal is used; null prints nothing (tests read the screen from Video instead).
  std::function<void(const std::string&)> finalScreen;
  // Appends the screen at every key or line wait, then a line "----" (empty: no trace).
  std::string tracePath;
  // A tick source for tests; null uses the monotonic clock at 18.2065 ticks a second.
  std::function<std::uint32_t()> ticks;
  // Bytes of free memory reported to the programs.
  std::uint32_t freeMemory = 0x7FFFFFFF;
  // A ready frontend (RunProgram passes the terminal or the standard input); null for the
  // in-memory key script above.
  std::unique_ptr<Frontend> frontend;
  // How a program run as a process ends: Machine::Exit takes the machine down (files closed,
  // terminal given back) and calls this with the exit code instead of throwing ProgramExit.
  // It does not return. Nothing is unwound, so the programs need no unwind tables.
  void (*endProcess)(std::uint8_t code) = nullptr;
};

// The Linux services behind a machine's Dos (the floppy box, host paths, the fault hook).
inline LinuxDos& HostDos(Machine& pc) { return static_cast<LinuxDos&>(pc.dos()); }

// Runs one program as a process: builds the machine from the environment, the working directory
// and the terminal (or standard input and output when they are not a terminal), translates the
// first argument to DOS and runs `program`; it returns an exit code only when the machine cannot
// be set up. `program` receives the first argument as DOS text ("" when there is none) and never
// returns normally: it ends the process through Machine::Exit, after the terminal is restored.
int RunProgram(int argc, char** argv, void (*program)(Machine&, std::string_view firstArgument));

}  // namespace platform

// MachineOptions owns its Frontend, so whoever makes or drops options needs the whole type.
#include "platform/linux/terminal/frontend.h"
