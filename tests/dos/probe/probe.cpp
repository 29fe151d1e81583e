// PROBE.COM: proves the toolchain and the emulator before the programs rely on them. It writes
// and reads back text memory, reports whether its standard input and output are files (IOCTL
// 4400h), copies its standard input into PROBE.OUT through the DOS file services and reads that
// file back, prints one line of results, and ends with the exit code given on its command line.
// Static construction, a cleared BSS and 64-bit division are checked on the way.
//
// PROBE.COM SCREEN instead writes what text memory shows, as 25 lines with trailing blanks cut:
// run after a program in the same session, it tells what that program left on the screen.
#include <cstdint>

#include "platform/dos/real_mode.h"

namespace {

using namespace platform::dos;

struct Constructed {
  std::uint16_t value;
  Constructed() : value(0x1234) {}
};
Constructed constructed;
std::uint8_t cleared[32];
char line[128];
std::uint16_t lineLength;
char input[512];

void Say(const char* text) {
  while (*text != 0) line[lineLength++] = *text++;
}
void SayNumber(std::uint32_t n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) line[lineLength++] = digits[--count];
}

bool IsFile(std::uint16_t handle) {
  Registers r;
  r.ax = 0x4400;
  r.bx = handle;
  return !Int21(r) && (r.dx & 0x80) == 0;
}

std::uint16_t ReadAll(std::uint16_t handle, char* into, std::uint16_t room) {
  Registers r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = room;
  r.dx = Offset(into);
  return Int21(r) ? 0 : r.ax;
}

bool WriteFile(const char* name, const char* bytes, std::uint16_t count) {
  Registers r;
  r.ax = 0x3C00;
  r.dx = Offset(name);
  if (Int21(r)) return false;
  std::uint16_t handle = r.ax;
  r = Registers{};
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = count;
  r.dx = Offset(bytes);
  bool written = !Int21(r) && r.ax == count;
  r = Registers{};
  r.ax = 0x3E00;
  r.bx = handle;
  return !Int21(r) && written;
}

bool FileHolds(const char* name, const char* bytes, std::uint16_t count) {
  static char back[512];
  Registers r;
  r.ax = 0x3D00;
  r.dx = Offset(name);
  if (Int21(r)) return false;
  std::uint16_t handle = r.ax;
  std::uint16_t got = ReadAll(handle, back, sizeof back);
  r = Registers{};
  r.ax = 0x3E00;
  r.bx = handle;
  Int21(r);
  if (got != count) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (back[i] != bytes[i]) return false;
  }
  return true;
}

std::uint8_t ExitCodeFromCommandLine() {
  std::uint16_t psp = OwnSegment();
  std::uint8_t length = PeekByte(psp, 0x80);
  std::uint8_t code = 0;
  for (std::uint8_t i = 0; i < length; ++i) {
    std::uint8_t c = PeekByte(psp, static_cast<std::uint16_t>(0x81 + i));
    if (c >= '0' && c <= '9') code = static_cast<std::uint8_t>(code * 10 + (c - '0'));
  }
  return code;
}

bool AskedForScreen() {
  std::uint16_t psp = OwnSegment();
  std::uint8_t length = PeekByte(psp, 0x80);
  for (std::uint8_t i = 0; i < length; ++i) {
    if (PeekByte(psp, static_cast<std::uint16_t>(0x81 + i)) == 'S') return true;
  }
  return false;
}

[[noreturn]] void DumpScreen() {
  static char rows[25 * 82];
  std::uint16_t used = 0;
  for (std::uint16_t row = 0; row < 25; ++row) {
    std::uint16_t length = 80;
    auto at = [row](std::uint16_t column) { return PeekByte(kTextSegment, static_cast<std::uint16_t>(row * 160 + column * 2)); };
    while (length > 0 && (at(static_cast<std::uint16_t>(length - 1)) == ' ' || at(static_cast<std::uint16_t>(length - 1)) == 0)) --length;
    for (std::uint16_t column = 0; column < length; ++column) {
      std::uint8_t c = at(column);
      rows[used++] = static_cast<char>(c == 0 ? ' ' : c);
    }
    rows[used++] = '\r';
    rows[used++] = '\n';
  }
  Registers r;
  r.ax = 0x4000;
  r.bx = 1;
  r.cx = used;
  r.dx = Offset(rows);
  Int21(r);
  r.ax = 0x4C00;
  Int21(r);
  __builtin_unreachable();
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  if (AskedForScreen()) DumpScreen();
  const char marker[] = "PROBE";
  for (std::uint16_t i = 0; marker[i] != 0; ++i) PokeWord(kTextSegment, static_cast<std::uint16_t>(i * 2), static_cast<std::uint16_t>(0x1E00 | marker[i]));
  bool text = true;
  for (std::uint16_t i = 0; marker[i] != 0; ++i) text = text && PeekByte(kTextSegment, static_cast<std::uint16_t>(i * 2)) == marker[i] && PeekByte(kTextSegment, static_cast<std::uint16_t>(i * 2 + 1)) == 0x1E;

  volatile std::uint64_t big = 1000000000000ull;
  volatile std::uint32_t by = 7;
  bool runtime = constructed.value == 0x1234 && cleared[31] == 0 && big / by == 142857142857ull && big % by == 1;

  Say("text=");
  Say(text ? "ok" : "wrong");
  Say(" runtime=");
  Say(runtime ? "ok" : "wrong");
  Say(" stdin=");
  Say(IsFile(0) ? "file" : "device");
  Say(" stdout=");
  Say(IsFile(1) ? "file" : "device");
  std::uint16_t count = ReadAll(0, input, sizeof input);
  Say(" read=");
  SayNumber(count);
  Say(" copy=");
  Say(WriteFile("PROBE.OUT", input, count) && FileHolds("PROBE.OUT", input, count) ? "ok" : "wrong");
  Say("\r\n");

  Registers r;
  r.ax = 0x4000;
  r.bx = 1;
  r.cx = lineLength;
  r.dx = Offset(line);
  Int21(r);
  r.ax = static_cast<std::uint16_t>(0x4C00 | ExitCodeFromCommandLine());
  Int21(r);
  __builtin_unreachable();
}
