#pragma once
// The PC and DOS that the programs are written against, as one object: text memory and cursor,
// BIOS keyboard, tick counter, DOS file and console services, and the one way a program ends.
// A real run builds it from the process (RunProgram); a test builds it from MachineOptions and
// runs a whole program flow in-process.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/video.h"

namespace platform {

// A keystroke as the BIOS keyboard service returns it: the character code, or 0 and a scan code
// for a key that has no character.
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

// Thrown by Machine::Exit once the terminal has been given back; RunProgram returns its code,
// and tests catch it.
struct ProgramExit {
  std::uint8_t code;
};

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
};

class Machine {
 public:
  explicit Machine(MachineOptions options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Video video;
  Dos& dos() { return *dos_; }

  // int 16h AH=01h: a keystroke is waiting (it stays in the buffer). Never waits; draws the
  // screen now and then (throttled), so a copy loop that polls stays fast.
  bool KeyAvailable();
  // int 16h AH=00h: waits for a keystroke and removes it. Draws the screen first and appends it
  // to the trace. The end of the input while waiting ends the program as Ctrl-Break does.
  Keystroke ReadKey();

  // 0040h:006Ch, about 18.2 ticks a second.
  std::uint32_t Ticks();
  // Waits for the next 1/70 s step.
  void WaitRetrace();

  // int 21h AH=0Ah: one line of at most maxChars characters from the standard input, echoed at
  // the cursor keeping the cells' attributes, Backspace erases, Enter ends (the echo of Enter
  // puts the cursor at column 0 of the next row, scrolling as DOS does). Ctrl-C ends the program
  // with exit code 255. Returns the cp437 bytes without the carriage return.
  std::string ReadLine(std::size_t maxChars);

  std::uint32_t FreeMemory() const;

  // DOS standard output: teletype at the cursor (CR, LF, scrolling), attributes of the cells
  // kept, as DOS writes to the console.
  void WriteStandardOutput(std::string_view cp437);

  // The one way every program ends: the terminal gets its state back, the final screen stays
  // visible (printed into the normal output), then ProgramExit{code} is thrown.
  [[noreturn]] void Exit(std::uint8_t code);

  // Draws the screen now if it changed (the frontend throttles). Called by the waits above.
  void Present(bool force);

  // Counts frames actually drawn (for tests of the throttle).
  std::uint64_t framesDrawn() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Dos> dos_;
};

// Runs one program as a process: builds the machine from the environment, the working directory
// and the terminal (or standard input and output when they are not a terminal), translates the
// first argument to DOS, runs `program`, and returns its exit code after the terminal is restored.
// `program` receives the first argument as DOS text ("" when there is none) and never returns
// normally (it ends through Machine::Exit).
int RunProgram(int argc, char** argv, const std::function<void(Machine&, const std::string& firstArgument)>& program);

}  // namespace platform

// MachineOptions owns its Frontend, so whoever makes or drops options needs the whole type.
#include "platform/linux/frontend.h"
