#pragma once
// The PC and DOS that the programs are written against, as one object: text memory and cursor,
// BIOS keyboard, tick counter, DOS file and console services, memory and the copy buffer, and
// the one way a program ends. What does not depend on the host is written once
// (platform/machine.cpp); each host gives the rest and makes a machine from options of its own
// (the Linux host: platform/linux/linux_machine.h); a test builds one and runs a whole program
// flow in-process.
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

// F11 and F12 by their key codes: the scan code with bit 7 set, as a key script spells them.
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;

// One key code as the programs compare them: the character, or the scan code + 80h for a key
// without one.
constexpr std::uint8_t KeyCodeOf(Keystroke key) {
  return key.character != 0 ? key.character : static_cast<std::uint8_t>(key.scan | 0x80);
}

// A byte of a key script as a keystroke: F11 and F12 are their scan codes; every other byte is a
// character, from 80h up the one typed with Alt and the keypad (at a DOS line prompt the accented
// letter or box-drawing character a script means to type there).
constexpr Keystroke KeyOfScriptByte(std::uint8_t byte) {
  return byte == kF11 || byte == kF12 ? Keystroke{0, byte} : Keystroke{byte, 0};
}

// What a host's keyboard answered.
enum class KeyPoll : std::uint8_t {
  kKey,   // a keystroke was returned
  kNone,  // nothing typed now (or, while waiting, a wake-up: ask again)
  kEnd,   // the input is over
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
  // int 16h AH=00h: waits for a keystroke and removes it. Draws the screen first (unless it is
  // unchanged and a key is typed ahead: keys pasted at a prompt cost no frame each). The end of
  // a script's input while waiting ends the program as Ctrl-Break does. A Ctrl-C typed at a
  // terminal comes as Escape.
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

  // The host's own part: what it is made of and the calls below (platform/linux/machine.cpp,
  // platform/dos/machine.cpp). The rest of the machine is the same on every host
  // (platform/machine.cpp): the key typed ahead, the frame check and cap, the line input.
  struct Impl;

 private:
  friend struct MachineProbe;  // how tests watch the drawing (tests/support/machine_probe.h)

  enum class KeyAsk : std::uint8_t {
    kPoll,  // a program's poll: a host whose every look costs may spare one made just before
    kNow,   // whether a key is typed now, whatever the cost
    kWait,  // waits for a key (kNone: a wake-up, ask again)
  };

  // --- Each host's part ---
  // Its choices: the frame cap in microseconds (0: every change is drawn when asked), and
  // whether it keeps the cells and cursor of the last frame to compare with (at shownCells_,
  // kScreenBytes) rather than trust the change counter of Video. Constants, so that a host
  // without them carries none of their code.
  static const std::uint32_t kFrameMicros;
  static const bool kComparesCells;
  // A key: polled, looked for now, or waited for.
  KeyPoll HostKey(KeyAsk ask, Keystroke& key);
  // Shows `video`, with whatever the host adds around it.
  void HostDraw();
  // The clock of the frame cap, in microseconds.
  std::uint32_t HostMicros();
  // Whether a Ctrl-C typed on this keyboard means cancel (a terminal's habit).
  bool HostCtrlCCancels() const;
  // Before the program waits for a key or a line: nothing is left held for the medium then.
  void HostBeforeWait();
  // The screen of the wait is shown; the wait comes next.
  void HostWaiting();
  // The program took a key, typed ahead or waited for: the user may have swapped a floppy or
  // changed files by hand before typing it.
  void HostKeyTaken();
  // The screen is left as the program drew it, once, at the first end.
  void HostFinish();
  [[noreturn]] void HostEnd(std::uint8_t code);

  // --- The machine's own ---
  // Draws the screen now if it changed since the last frame, at most one frame every
  // kFrameMicros unless forced (a forced frame is drawn even when nothing changed).
  void Present(bool force);
  // Draws a changed screen at once, whatever the cap: before a host call that may keep the
  // program waiting (a slow floppy), so that what it wrote last is seen meanwhile.
  void PresentChanged();
  // The screen is that of the last frame.
  bool Unchanged() const;
  // The next frame is drawn, without waiting for the cap, even when `video` did not change (the
  // host changed what it adds around it).
  void Damaged() { drawnOnce_ = false; }
  // A key typed ahead, looked for now and kept for the next wait.
  bool KeyQueued();
  // int 16h AH=00h without the draw (the line input draws once a line).
  Keystroke WaitKey();

  Impl* impl_;
  Dos* dos_;
  // The BIOS keyboard buffer: a poll leaves the key it saw here for the next wait.
  Keystroke waiting_{};
  bool hasWaiting_ = false;
  bool finished_ = false;
  bool drawnOnce_ = false;
  // What the last frame showed: the change counter, or the cells and the cursor (kComparesCells).
  std::uint32_t shownGeneration_ = 0;
  std::uint8_t* shownCells_ = nullptr;
  std::uint16_t shownCursor_ = 0;
  std::uint8_t shownStartLine_ = 0, shownEndLine_ = 0;
  // When the last frame was drawn, for the cap: a forced one counts as long enough ago.
  std::uint32_t lastFrameMicros_ = 0;
  std::uint32_t frames_ = 0;
};

}  // namespace platform
