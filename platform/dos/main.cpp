// The start of either program on DOS, once start.S has set up the segment: the machine, the
// interrupt handlers, the first word of the command line, and the program.
#include "platform/dos/dos_host.h"
#include "platform/dos/real_mode.h"
#include "platform/program.h"

namespace {

using platform::dos::Int21;
using platform::dos::Registers;

// IOCTL 4400h: whether the handle is a file rather than a device.
bool IsFile(std::uint16_t handle) {
  Registers r;
  r.ax = 0x4400;
  r.bx = handle;
  return !Int21(r) && (r.dx & 0x80) == 0;
}

// The first blank-separated word of the command tail (PSP:0080h: its length, then the text).
ShortString FirstArgument() {
  using platform::dos::PeekByte;
  std::uint16_t psp = platform::dos::OwnSegment();
  std::uint16_t end = static_cast<std::uint16_t>(0x81 + PeekByte(psp, 0x80));
  if (end > 0x100) end = 0x100;
  std::uint16_t at = 0x81;
  auto blank = [](std::uint8_t c) { return c == ' ' || c == '\t'; };
  while (at < end && blank(PeekByte(psp, at))) ++at;
  ShortString word;
  for (; at < end; ++at) {
    std::uint8_t c = PeekByte(psp, at);
    if (blank(c) || c == '\r') break;
    word.Append(c);
  }
  return word;
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  platform::MachineOptions options;
  options.keysFromFile = IsFile(0);
  options.screenToFile = IsFile(1);
  static platform::Machine machine(options);
  DosInstallHandlers();
  // A program that reads no argument receives none, as on every host.
  static ShortString argument = platform::kProgramReadsArgument ? FirstArgument() : ShortString();
  platform::Program(machine, argument.view());
}
