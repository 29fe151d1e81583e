#pragma once
// The PC and DOS that the programs are written against, as one object: text memory and cursor,
// BIOS keyboard, tick counter, DOS file and console services, memory and the copy buffer, and
// the one way a program ends. Each host implements it and makes it from options of its own (the
// Linux host: platform/linux/linux_machine.h); a test builds one and runs a whole program flow
// in-process.
#include <cstdint>
#include <string_view>

#include "platform/copy_buffer.h"
#include "platform/dos.h"
#include "platform/short_string.h"
#include "platform/video.h"

namespace platform {

// A keystroke as the BIOS keyboard service returns it: the character code, or 0 and a scan code
// for a key that has no character.
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

struct MachineOptions;  // the host's: what a machine is made from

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
  // int 16h AH=00h: waits for a keystroke and removes it. Draws the screen first. The end of
  // a script's input while waiting ends the program as Ctrl-Break does.
  Keystroke ReadKey();

  // 0040h:006Ch, about 18.2 ticks a second.
  std::uint32_t Ticks();
  // Waits for the next 1/70 s step.
  void WaitRetrace();

  // int 21h AH=0Ah: one line of at most maxChars characters from the standard input, echoed at
  // the cursor keeping the cells' attributes, Backspace erases, Enter ends (the echo of Enter
  // puts the cursor at column 0 of the next row, scrolling as DOS does). Ctrl-C ends the program
  // with exit code 255. Returns the cp437 bytes without the carriage return.
  ShortString ReadLine(std::uint8_t maxChars);

  // Bytes of memory the program may still take.
  std::uint32_t FreeMemory() const;
  // The copy buffer of `size` bytes (1-65535), from the host's memory; not allocated() when
  // there is no room for it or the program holds one already (there is one at a time, released
  // at the program's clean-up).
  CopyBuffer AllocateCopyBuffer(std::uint16_t size);
  void ReleaseCopyBuffer(CopyBuffer& buffer);
  // CRC-32C (platform/crc32c.h) of the first `count` bytes of the buffer, going on from `crc`.
  std::uint32_t CopyBufferCrc32c(std::uint32_t crc, const CopyBuffer& buffer, std::uint16_t count) const;

  // The hidden page of text memory, the 4000 bytes after the shown page (B800h:0FA0h), where the
  // dialogs keep copies of the screen. The host keeps it: a PC in the adapter's own memory,
  // outside the program's segment. Copies `count` bytes to or from the page at `offset`
  // (offset + count at most 4000); the page holds zeros until written.
  void WriteHiddenPage(std::uint16_t offset, const std::uint8_t* from, std::uint16_t count);
  void ReadHiddenPage(std::uint16_t offset, std::uint8_t* to, std::uint16_t count) const;

  // DOS standard output: teletype at the cursor (CR, LF, scrolling), attributes of the cells
  // kept, as DOS writes to the console.
  void WriteStandardOutput(std::string_view cp437);

  // The one way every program ends: the screen is left as the program drew it (on Linux the
  // terminal gets its state back and the final screen stays visible), and the program is over.
  [[noreturn]] void Exit(std::uint8_t code);

  // Draws the screen now if it changed (throttled unless forced). Called by the waits above.
  void Present(bool force);

  // Counts frames actually drawn (for tests of the throttle).
  std::uint64_t framesDrawn() const;

 private:
  struct Impl;  // the host's
  Impl* impl_;
  Dos* dos_;
};

}  // namespace platform
