// The machine on a real PC: the programs draw into a near copy of text memory (Video), which is
// written to B800h with the cursor whenever the Linux host would draw a frame; keys come from the
// BIOS (int 16h) or, when standard input is a file, from its bytes; the copy buffer is a DOS
// memory block of its own; the program ends through int 21h/4Ch.
#include "platform/dos/dos_host.h"
#include "platform/crc32c.h"
#include "platform/dos/real_mode.h"
#include "platform/line_input.h"
#include "platform/teletype.h"

namespace platform {
namespace {

using dos::Int21;
using dos::Registers;

// The hidden page of text memory stays in the adapter's memory, just after the shown page: a
// near copy would take 4000 bytes of the segment from the stack.
constexpr std::uint16_t kHiddenPage = Video::kScreenBytes;

Machine* theMachine = nullptr;  // for the Ctrl-C handler

// Ctrl-Break seen by the BIOS (int 1Bh; its 0000h in the keyboard buffer is met below): the
// programs' Ctrl-Break end.
void CheckBreak(Machine& pc) {
  if (DosBreakSeen != 0) pc.Exit(255);
}
RealDos realDos;

// int 16h, AH=01h: the waiting keystroke (it stays in the buffer), or false.
bool BiosKeyWaiting(std::uint16_t& key) {
  bool none;
  std::uint16_t ax = 0x0100;
  asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
  key = ax;
  return !none;
}

std::uint16_t BiosTakeKey() {
  std::uint16_t ax = 0x0000;
  asm volatile("int $0x16" : "+a"(ax) : : "memory");
  return ax;
}

}  // namespace

struct Machine::Impl {
  MachineOptions options;
  // Key bytes of a redirected standard input, read ahead a block at a time.
  std::uint8_t input[128];
  std::uint16_t inputLength = 0, inputAt = 0;
  bool inputEnded = false;
  bool paused = false;  // a 00h byte was read: no key until the next wait
  bool hasWaiting = false;
  Keystroke waiting;
  bool presentedOnce = false;
  std::uint32_t presented = 0;
  std::uint64_t frames = 0;
  bool finished = false;

  // The next byte of standard input, or -1 at its end.
  int NextInputByte() {
    if (inputAt == inputLength && !inputEnded) {
      std::uint16_t done = 0;
      if (realDos.Read(0, input, sizeof input, done) != 0 || done == 0) inputEnded = true;
      inputLength = done;
      inputAt = 0;
    }
    if (inputAt == inputLength) return -1;
    return input[inputAt++];
  }

  static Keystroke FromByte(std::uint8_t byte) {
    // F11 and F12 have scan codes of 85h and 86h: their bytes are those scan codes. Every other
    // byte is a character (from 80h up, the one typed with Alt and the keypad).
    if (byte == 0x85 || byte == 0x86) return Keystroke{0, byte};
    return Keystroke{byte, 0};
  }

  static Keystroke FromBios(std::uint16_t key) {
    return Keystroke{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8)};
  }

  // int 16h AH=00h, or the next key byte of the script.
  static Keystroke WaitKey(Machine& pc) {
    Impl& self = *pc.impl_;
    if (self.hasWaiting) {
      self.hasWaiting = false;
      self.paused = false;
      return self.waiting;
    }
    self.paused = false;
    if (self.options.keysFromFile) {
      for (;;) {
        CheckBreak(pc);
        int byte = self.NextInputByte();
        if (byte < 0) pc.Exit(255);  // the end of a script's input while waiting: as on Ctrl-Break
        if (byte != 0) return FromByte(static_cast<std::uint8_t>(byte));
      }
    }
    for (;;) {
      CheckBreak(pc);
      std::uint16_t key;
      if (BiosKeyWaiting(key)) {
        BiosTakeKey();
        if (key == 0) pc.Exit(255);
        return FromBios(key);
      }
      asm volatile("int $0x28" : : : "memory");  // DOS idle: let resident programs run meanwhile
    }
  }
};

Machine::Machine(MachineOptions options) {
  static Impl impl;
  impl_ = &impl;
  impl_->options = options;
  dos_ = &realDos;
  theMachine = this;
  asm volatile("int $0x10" : : "a"(std::uint16_t{0x0003}) : "memory", "bx", "cx", "dx");  // 80x25 colour text
  video.SetMode3();
  dos::FillFar(dos::kTextSegment, kHiddenPage, 0, Video::kScreenBytes);  // zeros, as on every host
}

Machine::~Machine() = default;

bool Machine::KeyAvailable() {
  Present(false);
  CheckBreak(*this);
  Impl& self = *impl_;
  if (self.hasWaiting) return true;
  if (self.options.keysFromFile) {
    if (self.paused) return false;
    int byte = self.NextInputByte();
    if (byte < 0) return false;
    if (byte == 0) {
      self.paused = true;
      return false;
    }
    self.waiting = Impl::FromByte(static_cast<std::uint8_t>(byte));
    self.hasWaiting = true;
    return true;
  }
  std::uint16_t key;
  if (!BiosKeyWaiting(key)) return false;
  if (key == 0) {
    BiosTakeKey();
    Exit(255);
  }
  return true;
}


Keystroke Machine::ReadKey() {
  Present(true);
  // Ctrl-C read from the BIOS is the ordinary key 03h; DOS line input keeps its own Ctrl-C end.
  return Impl::WaitKey(*this);
}

std::uint32_t Machine::Ticks() {
  CheckBreak(*this);
  return dos::PeekDword(dos::kBiosData, 0x6C);
}

void Machine::WaitRetrace() {
  Present(false);
  // Bit 3 of the input status register: in vertical retrace. Wait for the end of the current
  // one, then for the start of the next; bounded, for an adapter that never shows it.
  std::uint16_t patience = 0xFFFF;
  while ((dos::InByte(0x3DA) & 0x08) != 0 && --patience != 0) {
  }
  patience = 0xFFFF;
  while ((dos::InByte(0x3DA) & 0x08) == 0 && --patience != 0) {
  }
}

ShortString Machine::ReadLine(std::uint8_t maxChars) {
  Present(true);
  return EditDosLine(*this, maxChars, &Impl::WaitKey);
}

std::uint32_t Machine::FreeMemory() const {
  Registers r;
  r.ax = 0x4800;
  r.bx = 0xFFFF;
  Int21(r);  // fails, with the largest free block in paragraphs
  return std::uint32_t{r.bx} * 16;
}

CopyBuffer Machine::AllocateCopyBuffer(std::uint16_t size) {
  if (size == 0) return {};
  Registers r;
  r.ax = 0x4800;
  r.bx = static_cast<std::uint16_t>((std::uint32_t{size} + 15) / 16);
  if (Int21(r)) return {};
  return CopyBuffer(r.ax, size);
}

void Machine::ReleaseCopyBuffer(CopyBuffer& buffer) {
  if (buffer.allocated()) {
    auto segment = static_cast<std::uint16_t>(buffer.where_);
    asm volatile("push %%es\n\tmov %w1, %%es\n\tint $0x21\n\tpop %%es"
                 : : "a"(std::uint16_t{0x4900}), "r"(segment) : "memory", "cc");
  }
  buffer = CopyBuffer();
}

std::uint32_t Machine::CopyBufferCrc32c(std::uint32_t crc, const CopyBuffer& buffer, std::uint16_t count) const {
  if (count > buffer.size_) count = buffer.size_;
  // The buffer is far memory: its bytes pass through a near piece at a time.
  std::uint8_t piece[256];
  auto segment = static_cast<std::uint16_t>(buffer.where_);
  for (std::uint32_t at = 0; at < count;) {
    auto n = static_cast<std::uint16_t>(count - at < sizeof piece ? count - at : sizeof piece);
    dos::CopyFromFar(piece, segment, static_cast<std::uint16_t>(at), n);
    crc = Crc32c(crc, piece, n);
    at += n;
  }
  return crc;
}

void Machine::WriteHiddenPage(std::uint16_t offset, const std::uint8_t* from, std::uint16_t count) {
  dos::CopyToFar(dos::kTextSegment, static_cast<std::uint16_t>(kHiddenPage + offset), from, count);
}

void Machine::ReadHiddenPage(std::uint16_t offset, std::uint8_t* to, std::uint16_t count) const {
  dos::CopyFromFar(to, dos::kTextSegment, static_cast<std::uint16_t>(kHiddenPage + offset), count);
}

void Machine::WriteStandardOutput(std::string_view cp437) {
  for (char c : cp437) teletype::Put(video, static_cast<std::uint8_t>(c));
}

void Machine::Present(bool force) {
  Impl& self = *impl_;
  if (self.presentedOnce && !force && video.generation == self.presented) return;
  self.presentedOnce = true;
  self.presented = video.generation;
  ++self.frames;
  dos::CopyToFar(dos::kTextSegment, 0, video.memory.data(), Video::kScreenBytes);
  dos::PokeByte(dos::kBiosData, 0x50, video.cursorColumn);
  dos::PokeByte(dos::kBiosData, 0x51, video.cursorRow);
  dos::PokeByte(dos::kBiosData, 0x60, video.cursorEndLine);
  dos::PokeByte(dos::kBiosData, 0x61, video.cursorStartLine);
  auto crtc = [](std::uint8_t reg, std::uint8_t value) {
    dos::OutByte(0x3D4, reg);
    dos::OutByte(0x3D5, value);
  };
  crtc(0x0A, video.cursorStartLine);
  crtc(0x0B, video.cursorEndLine);
  crtc(0x0E, static_cast<std::uint8_t>(video.cursorLocation >> 8));
  crtc(0x0F, static_cast<std::uint8_t>(video.cursorLocation));
}

void PresentBeforeService() {
  if (theMachine != nullptr) theMachine->Present(false);
}

std::uint64_t Machine::framesDrawn() const { return impl_->frames; }

namespace {

// The final screen for a redirected standard output: 25 lines of code page 437, trailing
// blanks cut, as the Linux host prints it in UTF-8.
void WriteFinalScreen(const Video& video) {
  char line[Video::kColumns + 2];
  for (std::size_t row = 0; row < Video::kRows; ++row) {
    std::size_t length = Video::kColumns;
    while (length > 0 && (video.CharAt(length - 1, row) == 0x20 || video.CharAt(length - 1, row) == 0x00)) --length;
    for (std::size_t column = 0; column < length; ++column) {
      std::uint8_t c = video.CharAt(column, row);
      line[column] = static_cast<char>(c == 0 ? ' ' : c);
    }
    line[length] = '\r';
    line[length + 1] = '\n';
    std::uint16_t done;
    realDos.Write(1, line, static_cast<std::uint16_t>(length + 2), done);
  }
}

}  // namespace

void Machine::Exit(std::uint8_t code) {
  Impl& self = *impl_;
  if (!self.finished) {
    self.finished = true;
    Present(true);
    DosRestoreHandlers();
    if (self.options.screenToFile) WriteFinalScreen(video);
  }
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4C00 | code);
  for (;;) Int21(r);
}

}  // namespace platform

extern "C" void DosBreakEnd() { platform::theMachine->Exit(255); }
