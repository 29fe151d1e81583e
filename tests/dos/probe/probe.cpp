// PROBE.COM: proves the toolchain and the emulator before the programs rely on them. It writes
// and reads back text memory, reports whether its standard input and output are files (IOCTL
// 4400h), copies its standard input into PROBE.OUT through the DOS file services and reads that
// file back, prints one line of results, and ends with the exit code given on its command line.
// Static construction, a cleared BSS and 64-bit division are checked on the way.
//
// PROBE.COM SCREEN instead writes what text memory shows, as 25 lines with trailing blanks cut:
// run after a program in the same session, it tells what that program left on the screen.
//
// PROBE.COM FONT writes the BIOS's 8x16 font (int 10h/1130h) into C:\FONT.BIN, 4096 bytes: a
// bench that only has the emulator's pixels reads the text screen with it.
//
// PROBE.COM WATCH PROGRAM ARGUMENTS runs the program (int 21h/4B00h) with int 21h hooked, and at
// the program's end (its 4Ch, before DOS closes anything) appends one line to C:\WATCH.TXT: its
// exit code, whether its PSP is the one it started with (the vectors DOS restores, the parent,
// the environment, the standard handles), whether the handle table is its own 20 entries, the
// handles left open, whether DOS still knows every handle of the table, and how many of the
// program's closes DOS refused (a handle closed twice); and writes the screen the program left
// into C:\WATCHSCR.TXT (as PROBE.COM SCREEN), before the shell writes anything over it. Both are
// written before DOS ends the program, so they stay even when the emulator itself fails then. The probe then ends with
// the program's exit code.
//
// PROBE.COM LEAVE FILE CODE opens the file and ends without closing it (DOS closes it).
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

// Whether the command tail starts with `word` (after blanks); `after` is where it ends there.
bool TailStartsWith(const char* word, std::uint16_t& after) {
  std::uint16_t psp = OwnSegment();
  std::uint16_t end = static_cast<std::uint16_t>(0x81 + PeekByte(psp, 0x80));
  std::uint16_t at = 0x81;
  while (at < end && PeekByte(psp, at) == ' ') ++at;
  for (; *word != 0; ++word, ++at) {
    if (at >= end || PeekByte(psp, at) != static_cast<std::uint8_t>(*word)) return false;
  }
  after = at;
  return true;
}

bool AskedFor(const char* word) {
  std::uint16_t after;
  return TailStartsWith(word, after);
}

void WriteOut(const void* bytes, std::uint16_t count) {
  Registers r;
  r.ax = 0x4000;
  r.bx = 1;
  r.cx = count;
  r.dx = Offset(bytes);
  Int21(r);
}

[[noreturn]] void End(std::uint8_t code) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4C00 | code);
  Int21(r);
  __builtin_unreachable();
}

[[noreturn]] void DumpFont() {
  static std::uint8_t font[4096];
  std::uint16_t segment, offset;
  asm volatile("push %%es\n\tpush %%bp\n\tint $0x10\n\tmov %%es, %0\n\tmov %%bp, %1\n\tpop %%bp\n\tpop %%es"
               : "=S"(segment), "=D"(offset)
               : "a"(std::uint16_t{0x1130}), "b"(std::uint16_t{0x0600})
               : "cx", "dx", "memory");
  CopyFromFar(font, segment, offset, sizeof font);
  End(WriteFile("C:\\FONT.BIN", reinterpret_cast<const char*>(font), sizeof font) ? 0 : 1);
}

// What text memory shows, as 25 lines of CR LF with trailing blanks cut; screenLength bytes.
std::uint16_t screenLength;
const char* ScreenRows() {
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
  screenLength = used;
  return rows;
}

[[noreturn]] void DumpScreen() {
  const char* rows = ScreenRows();
  WriteOut(rows, screenLength);
  End(0);
}

}  // namespace

// The watch (PROBE.COM WATCH): the int 21h hook in assembly below, and what it leaves here.
extern "C" {
std::uint32_t watchOld21;         // DOS's int 21h, far
std::uint16_t watchChild;         // the PSP of the watched program, from its first DOS call on
std::uint8_t watchStart[256];     // that PSP at its first DOS call
volatile std::uint8_t watchBusy;  // the report is being written: its own calls go to DOS
std::uint16_t watchSavedAx;       // AX of the program's 4Ch: AL is its exit code
std::uint16_t watchBadCloses;     // closes (3Eh) that DOS refused: a handle closed twice
std::uint8_t watchStack[1024];    // the report's stack (the program's may be anywhere)
void WatchInt21();
void WatchOnEnd();
}

namespace {

std::uint16_t AppendToFile(const char* name, const char* bytes, std::uint16_t count) {
  Registers r;
  r.ax = 0x3D01;
  r.dx = Offset(name);
  if (Int21(r)) {
    r = Registers{};
    r.ax = 0x3C00;
    r.dx = Offset(name);
    if (Int21(r)) return 0;
  }
  std::uint16_t handle = r.ax;
  r = Registers{};
  r.ax = 0x4202;
  r.bx = handle;
  Int21(r);
  r = Registers{};
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = count;
  r.dx = Offset(bytes);
  Int21(r);
  r = Registers{};
  r.ax = 0x3E00;
  r.bx = handle;
  Int21(r);
  return count;
}

void SayHex(std::uint8_t n) {
  const char digits[] = "0123456789ABCDEF";
  line[lineLength++] = digits[n >> 4];
  line[lineLength++] = digits[n & 15];
}

void SetPsp(std::uint16_t segment) {
  Registers r;
  r.ax = 0x5000;
  r.bx = segment;
  Int21(r);
}

}  // namespace

// At the watched program's 4Ch, on the watch's own stack with DS = ES = ours.
extern "C" void WatchOnEnd() {
  static std::uint8_t end[256];
  std::uint16_t psp = watchChild;
  for (std::uint16_t i = 0; i < 256; ++i) end[i] = PeekByte(psp, i);
  lineLength = 0;
  Say("exit=");
  SayNumber(watchSavedAx & 0xFF);
  // What DOS reads back when it ends the program: the vectors of int 22h-24h it restores
  // (0Ah-15h), the parent (16h), the standard handles (18h-1Ch), the environment (2Ch), the
  // table's size and place (32h-37h), and the rest of the first half. Entries 5-19 are the
  // program's own handles, 2Eh-31h the stack DOS saves at each call.
  Say(" psp=");
  std::uint16_t changed = 0xFFFF;
  for (std::uint16_t i = 0; i < 0x80 && changed == 0xFFFF; ++i) {
    bool ownHandle = i >= 0x18 + 5 && i < 0x18 + 20;
    bool savedStack = i >= 0x2E && i < 0x32;
    if (!ownHandle && !savedStack && end[i] != watchStart[i]) changed = i;
  }
  if (changed == 0xFFFF) {
    Say("kept");
  } else {
    Say("changed@");
    SayHex(static_cast<std::uint8_t>(changed));
  }
  std::uint16_t tableOffset = static_cast<std::uint16_t>(end[0x34] | end[0x35] << 8);
  std::uint16_t tableSegment = static_cast<std::uint16_t>(end[0x36] | end[0x37] << 8);
  std::uint16_t count = static_cast<std::uint16_t>(end[0x32] | end[0x33] << 8);
  Say(" table=");
  Say(tableOffset == 0x18 && tableSegment == psp && count == 20 ? "own" : "moved");
  // Each handle still open: its system file number, and whether DOS answers for it (IOCTL 4400h
  // as the program itself, before its end); two handles on one file would be closed twice.
  Say(" open=");
  bool any = false, dead = false, shared = false;
  for (std::uint16_t i = 0; i < 20; ++i) {
    std::uint8_t file = end[0x18 + i];
    if (file == 0xFF) continue;
    Registers r;
    r.ax = 0x4400;
    r.bx = i;
    dead = dead || Int21(r);
    if (i < 5) continue;  // the standard handles, the same as at the start (above)
    for (std::uint16_t j = 0; j < i; ++j) shared = shared || end[0x18 + j] == file;
    if (any) Say(",");
    any = true;
    SayNumber(i);
  }
  if (!any) Say("none");
  Say(dead ? " dead=yes" : " dead=no");
  Say(shared ? " shared=yes" : " shared=no");
  Say(" badclose=");
  SayNumber(watchBadCloses);
  Say("\r\n");
  // The report's file is the probe's, not the program's: its handle must not enter the
  // program's table. DOS keeps the caller's stack in the current PSP (2Eh) at each call and
  // returns there when the program ends: the probe's must stay the one of its EXEC call.
  std::uint16_t probe = OwnSegment();
  std::uint32_t execStack = PeekDword(probe, 0x2E);
  SetPsp(probe);
  WriteFile("C:\\WATCHSCR.TXT", ScreenRows(), screenLength);  // first: the line says both are there
  AppendToFile("C:\\WATCH.TXT", line, lineLength);
  SetPsp(psp);
  PokeWord(probe, 0x2E, static_cast<std::uint16_t>(execStack));
  PokeWord(probe, 0x30, static_cast<std::uint16_t>(execStack >> 16));
}

namespace {

// The int 21h hook. The probe's own calls (its PSP current) pass; the first call of another
// program names the program and keeps its PSP; its 4Ch runs WatchOnEnd on the watch's stack.
asm(R"(
    .code16
    .section .text.watch,"ax"
    .globl WatchInt21
WatchInt21:
    cmpb $0, %cs:watchBusy
    jne 3f
    cmp $0x3e, %ah
    jne 4f
    pushf
    lcall *%cs:watchOld21
    jnc 5f
    incw %cs:watchBadCloses
5:  push %bp
    mov %sp, %bp
    jc 6f
    andw $0xfffe, 6(%bp)
    pop %bp
    iret
6:  orw $1, 6(%bp)
    pop %bp
    iret
4:
    push %ax
    push %bx
    mov $0x62, %ah
    pushf
    lcall *%cs:watchOld21
    mov %cs, %ax
    cmp %ax, %bx
    je 2f
    cmpw $0, %cs:watchChild
    jne 2f
    mov %bx, %cs:watchChild
    push %ds
    push %es
    push %si
    push %di
    push %cx
    mov %bx, %ds
    xor %si, %si
    mov %cs, %ax
    mov %ax, %es
    mov $watchStart, %di
    mov $256, %cx
    cld
    rep movsb
    pop %cx
    pop %di
    pop %si
    pop %es
    pop %ds
2:  pop %bx
    pop %ax
    cmp $0x4c, %ah
    jne 3f
    push %ax
    push %bx
    mov $0x62, %ah
    pushf
    lcall *%cs:watchOld21
    cmp %bx, %cs:watchChild
    pop %bx
    pop %ax
    jne 3f
    mov %ax, %cs:watchSavedAx
    mov %ss, %cs:watchChildSs
    movl %esp, %cs:watchChildEsp
    mov %cs, %ax
    mov %ax, %ss
    movl $watchStack+1024, %esp
    pushal
    push %ds
    push %es
    push %fs
    push %gs
    mov %cs, %ax
    mov %ax, %ds
    mov %ax, %es
    movb $1, watchBusy
    cld
    calll WatchOnEnd
    movb $0, watchBusy
    pop %gs
    pop %fs
    pop %es
    pop %ds
    popal
    mov %cs:watchChildSs, %ss
    movl %cs:watchChildEsp, %esp
    mov %cs:watchSavedAx, %ax
3:  ljmp *%cs:watchOld21

    .section .bss.watch,"aw",@nobits
watchChildSs: .skip 2
watchChildEsp: .skip 4
    .text
)");

// PROBE.COM LEAVE FILE CODE: opens the file for reading and ends with the exit code without
// closing it, as a DOS program may: DOS closes it at the end (exit code 254: the open failed).
[[noreturn]] void LeaveOpen(std::uint16_t at) {
  static char name[80];
  std::uint16_t psp = OwnSegment();
  std::uint16_t end = static_cast<std::uint16_t>(0x81 + PeekByte(psp, 0x80));
  while (at < end && PeekByte(psp, at) == ' ') ++at;
  std::uint16_t n = 0;
  while (at < end && PeekByte(psp, at) != ' ' && n + 1 < sizeof name) name[n++] = static_cast<char>(PeekByte(psp, at++));
  name[n] = 0;
  std::uint8_t code = 0;
  for (; at < end; ++at) {
    std::uint8_t c = PeekByte(psp, at);
    if (c >= '0' && c <= '9') code = static_cast<std::uint8_t>(code * 10 + (c - '0'));
  }
  Registers r;
  r.ax = 0x3D00;
  r.dx = Offset(name);
  End(Int21(r) ? 254 : code);
}

// PROBE.COM WATCH PROGRAM ARGUMENTS: the program's name, then its command tail (blank first).
[[noreturn]] void Watch(std::uint16_t at) {
  static char program[80];
  static std::uint8_t tail[128];
  std::uint16_t psp = OwnSegment();
  std::uint16_t end = static_cast<std::uint16_t>(0x81 + PeekByte(psp, 0x80));
  while (at < end && PeekByte(psp, at) == ' ') ++at;
  std::uint16_t n = 0;
  while (at < end && PeekByte(psp, at) != ' ' && n + 1 < sizeof program) program[n++] = static_cast<char>(PeekByte(psp, at++));
  program[n] = 0;
  std::uint8_t length = 0;
  while (at < end && length + 2 < sizeof tail) tail[1 + length++] = PeekByte(psp, at++);
  tail[0] = length;
  tail[1 + length] = '\r';

  std::uint16_t offset, segment;
  asm volatile("push %%es\n\tint $0x21\n\tmov %%es, %1\n\tpop %%es" : "=b"(offset), "=d"(segment) : "a"(std::uint16_t{0x3521}) : "memory");
  watchOld21 = std::uint32_t{segment} << 16 | offset;
  Registers r;
  r.ax = 0x2521;
  r.dx = Offset(reinterpret_cast<const void*>(&WatchInt21));
  Int21(r);

  // The parameter block of 4B00h: the parent's environment, the tail, the probe's two FCBs.
  static std::uint16_t block[7];
  block[0] = 0;
  block[1] = Offset(tail);
  block[2] = psp;
  block[3] = 0x5C;
  block[4] = psp;
  block[5] = 0x6C;
  block[6] = psp;
  bool failed;
  std::uint16_t ax = 0x4B00;
  asm volatile(
      "pushl %%ebp\n\tpush %%ds\n\tpush %%es\n\tpushl %%esi\n\tpushl %%edi\n\t"
      "int $0x21\n\t"
      "movzwl %%sp, %%esp\n\tpopl %%edi\n\tpopl %%esi\n\tpop %%es\n\tpop %%ds\n\tpopl %%ebp"
      : "+a"(ax), "=@ccc"(failed)
      : "b"(Offset(block)), "d"(Offset(program))
      : "cx", "memory");
  r = Registers{};
  r.ax = 0x2521;
  r.dx = static_cast<std::uint16_t>(watchOld21);
  asm volatile("push %%ds\n\tmov %w1, %%ds\n\tint $0x21\n\tpop %%ds" : "+a"(r.ax) : "r"(static_cast<std::uint16_t>(watchOld21 >> 16)), "d"(r.dx) : "memory");
  if (failed) {
    lineLength = 0;
    Say("exec failed=");
    SayNumber(ax);
    Say("\r\n");
    AppendToFile("C:\\WATCH.TXT", line, lineLength);
    End(254);
  }
  r = Registers{};
  r.ax = 0x4D00;
  Int21(r);
  End(static_cast<std::uint8_t>(r.ax));
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  if (AskedFor("SCREEN")) DumpScreen();
  if (AskedFor("FONT")) DumpFont();
  if (std::uint16_t after; TailStartsWith("WATCH", after)) Watch(after);
  if (std::uint16_t after; TailStartsWith("LEAVE", after)) LeaveOpen(after);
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

  WriteOut(line, lineLength);
  End(ExitCodeFromCommandLine());
}
