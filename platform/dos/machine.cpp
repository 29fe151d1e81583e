// The machine on a real PC: the programs draw into a near copy of text memory (Video), which is
// written to B800h with the cursor whenever the Linux host would draw a frame; keys come from the
// BIOS (int 16h) or, when standard input is a file, from its bytes; the copy buffer is a DOS
// memory block of its own; the program ends through int 21h/4Ch.
#include "platform/dos/dos_host.h"
#include "platform/crc32c.h"
#include "platform/dos/real_mode.h"
#include "platform/key_script.h"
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
  KeyScript script;

  // The next byte of a redirected standard input, or KeyScript::kEnd. One byte a read: a key
  // script is short, and a buffer for it would come out of the stack.
  static int NextInputByte() {
    std::uint8_t byte;
    std::uint16_t done = 0;
    return realDos.Read(0, &byte, 1, done) == 0 && done == 1 ? byte : KeyScript::kEnd;
  }

  // Without a frame cap, an unforced frame is drawn whenever the screen changed.
  static void PresentBeforeService(Machine& pc) { pc.Present(false); }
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

// int 16h (AH=01h, then AH=00h for the key seen), or the next key byte of the script. Ctrl-C read
// from the BIOS is the ordinary key 03h.
KeyPoll Machine::HostKey(KeyAsk ask, Keystroke& key) {
  Impl& self = *impl_;
  for (;;) {
    CheckBreak(*this);
    if (self.options.keysFromFile) {
      return self.script.Next(ask == KeyAsk::kWait, key, [](bool) { return Impl::NextInputByte(); });
    }
    std::uint16_t bios;
    if (BiosKeyWaiting(bios)) {
      BiosTakeKey();
      if (bios == 0) Exit(255);  // Ctrl-Break's 0000h
      key = Keystroke{static_cast<std::uint8_t>(bios), static_cast<std::uint8_t>(bios >> 8)};
      return KeyPoll::kKey;
    }
    if (ask != KeyAsk::kWait) return KeyPoll::kNone;
    asm volatile("int $0x28" : : : "memory");  // DOS idle: let resident programs run meanwhile
  }
}

// On a PC the programs wrote to text memory directly: every change is drawn when asked, and the
// change counter tells it (every writer counts).
const std::uint32_t Machine::kFrameMicros = 0;
const bool Machine::kComparesCells = false;
std::uint32_t Machine::HostMicros() { return 0; }
bool Machine::HostCtrlCCancels() const { return false; }
void Machine::HostBeforeWait() {}
void Machine::HostWaiting() {}
void Machine::HostKeyTaken() {}  // DOS itself sees a changed floppy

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

void Machine::HostDraw() {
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
  if (theMachine != nullptr) Machine::Impl::PresentBeforeService(*theMachine);
}

namespace {

// The final screen for a redirected standard output: 25 lines of code page 437, trailing
// blanks cut, as the Linux host prints it in UTF-8.
void WriteFinalScreen(const Video& video) {
  char line[Video::kColumns + 2];
  for (std::size_t row = 0; row < Video::kRows; ++row) {
    std::size_t length = video.RowText(row, line);
    line[length] = '\r';
    line[length + 1] = '\n';
    std::uint16_t done;
    realDos.Write(1, line, static_cast<std::uint16_t>(length + 2), done);
  }
}

}  // namespace

void Machine::HostFinish() {
  HostDraw();
  DosRestoreHandlers();
  if (impl_->options.screenToFile) WriteFinalScreen(video);
}

void Machine::HostEnd(std::uint8_t code) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4C00 | code);
  for (;;) Int21(r);
}

}  // namespace platform

extern "C" void DosBreakEnd() { platform::theMachine->Exit(255); }
