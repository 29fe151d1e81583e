// The DOS file services of the programs, each one int 21h call. A call that DOS fails after a
// critical error (the int 24h handler fails it) reports 150 + the critical error code, as the
// programs' texts expect (152 drive not ready, 160 write fault, 161 read fault, ...).
#include <cstring>

#include "platform/dos/dos_host.h"
#include "platform/dos/real_mode.h"
#include "platform/dos_errors.h"

namespace platform {
namespace {

using dos::Int21;
using dos::Offset;
using dos::Registers;

// DOS takes names as ASCIIZ: one at a time is enough, no call keeps it.
char pathBuffer[ShortString::kMaxLength + 1];

const char* Asciiz(std::string_view path) {
  std::size_t n = path.size() < ShortString::kMaxLength ? path.size() : ShortString::kMaxLength;
  std::memcpy(pathBuffer, path.data(), n);
  pathBuffer[n] = 0;
  return pathBuffer;
}

// The programs' I/O result of a call that may have failed: a critical error (150 and its code)
// raised during the call, or DOS's error number. A DOS may also return the critical error as
// its error number (19 write-protected ... 31 general failure) without calling int 24h: it is
// the same failure, and gets the same code.
constexpr std::uint8_t kFirstCriticalError = 19, kLastCriticalError = 31;

std::uint8_t Outcome(bool failed, const Registers& r) {
  if (!failed) return 0;
  std::uint16_t critical = DosCriticalError;
  if (critical != 0) return static_cast<std::uint8_t>(kCriticalError + (critical & 0xFF));
  std::uint8_t error = static_cast<std::uint8_t>(r.ax);
  if (error >= kFirstCriticalError && error <= kLastCriticalError) return static_cast<std::uint8_t>(kCriticalError + (error - kFirstCriticalError));
  return error;
}

std::uint8_t Call(Registers& r) {
  PresentBeforeService();
  DosCriticalError = 0;
  return Outcome(Int21(r), r);
}

std::uint8_t CallWithData(Registers& r, std::uint16_t segment) {
  PresentBeforeService();
  DosCriticalError = 0;
  return Outcome(dos::Int21WithData(r, segment), r);
}

// A call on the path in DS:DX, with CX = 0 (the attributes of a file it makes); the handle it
// opens, if any, comes back in AX.
std::uint8_t PathCall(std::uint16_t ax, std::string_view path, Handle* handle = nullptr) {
  Registers r;
  r.ax = ax;
  r.dx = Offset(Asciiz(path));
  std::uint8_t error = Call(r);
  if (handle != nullptr) *handle = error == 0 ? r.ax : kNoHandle;
  return error;
}

bool ValidHandle(Handle handle) { return handle >= 0 && handle <= 0xFFFF; }

std::uint8_t Transfer(std::uint16_t function, Handle handle, std::uint16_t segment, std::uint16_t offset,
                      std::uint16_t count, std::uint16_t& done) {
  done = 0;
  if (!ValidHandle(handle)) return kInvalidHandle;
  Registers r;
  r.ax = function;
  r.bx = static_cast<std::uint16_t>(handle);
  r.cx = count;
  r.dx = offset;
  std::uint8_t error = segment == dos::OwnSegment() ? Call(r) : CallWithData(r, segment);
  if (error == 0) done = r.ax;
  return error;
}

// 42h: moves the file pointer (`how`: 0 from the start, 1 from here, 2 from the end) and gives
// the new position.
std::uint8_t MovePointer(Handle handle, std::uint8_t how, std::uint32_t by, std::uint32_t& at) {
  if (!ValidHandle(handle)) return kInvalidHandle;
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4200 | how);
  r.bx = static_cast<std::uint16_t>(handle);
  r.cx = static_cast<std::uint16_t>(by >> 16);
  r.dx = static_cast<std::uint16_t>(by);
  std::uint8_t error = Call(r);
  at = (std::uint32_t{r.dx} << 16) | r.ax;
  return error;
}

std::uint8_t DriveNumber(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? static_cast<std::uint8_t>(letter - 'A' + 1) : 0xFF;
}

}  // namespace

std::uint8_t Dos::Open(std::string_view path, std::uint8_t mode, Handle& handle) {
  return PathCall(static_cast<std::uint16_t>(0x3D00 | mode), path, &handle);
}

std::uint8_t Dos::Create(std::string_view path, Handle& handle) {
  return PathCall(0x3C00, path, &handle);
}

std::uint8_t Dos::CreateNew(std::string_view path, Handle& handle) {
  return PathCall(0x5B00, path, &handle);
}

std::uint8_t Dos::Commit(Handle handle) {
  if (!ValidHandle(handle)) return kInvalidHandle;
  Registers r;
  r.ax = 0x6800;
  r.bx = static_cast<std::uint16_t>(handle);
  return Call(r);
}

// DOS names are their own: no file has a longer one.
ShortString Dos::LongName(std::string_view) { return ShortString(); }
ShortString Dos::ShownLongName(std::string_view) { return ShortString(); }
std::uint8_t Dos::GiveLongName(std::string_view, std::string_view, ShortString&) { return 0; }  // nothing to give back

std::uint8_t Dos::Rename(std::string_view from, std::string_view to) {
  static char target[ShortString::kMaxLength + 1];
  std::size_t n = to.size() < ShortString::kMaxLength ? to.size() : ShortString::kMaxLength;
  std::memcpy(target, to.data(), n);
  target[n] = 0;
  Registers r;
  r.ax = 0x5600;
  r.dx = Offset(Asciiz(from));
  r.di = Offset(target);  // ES:DI, and ES is our segment
  return Call(r);
}

std::uint8_t Dos::Stamp(Handle handle, FileStamp& stamp) {
  stamp = FileStamp();
  if (!ValidHandle(handle)) return kInvalidHandle;
  Registers r;
  r.ax = 0x5700;
  r.bx = static_cast<std::uint16_t>(handle);
  if (std::uint8_t error = Call(r); error != 0) return error;
  stamp.time = r.cx;
  stamp.date = r.dx;
  // DOS keeps the time to two seconds: the size tells apart more of the writings within them.
  std::int64_t size = 0;
  if (std::uint8_t error = LargeSize(handle, size); error != 0) return error;
  stamp.host[0] = static_cast<std::uint64_t>(size);
  return 0;
}

std::uint8_t Dos::Close(Handle handle) {
  if (!ValidHandle(handle)) return kInvalidHandle;
  Registers r;
  r.ax = 0x3E00;
  r.bx = static_cast<std::uint16_t>(handle);
  return Call(r);
}

std::uint8_t Dos::Read(Handle handle, void* buffer, std::uint16_t count, std::uint16_t& done) {
  return Transfer(0x3F00, handle, dos::OwnSegment(), Offset(buffer), count, done);
}

std::uint8_t Dos::Write(Handle handle, const void* buffer, std::uint16_t count, std::uint16_t& done) {
  return Transfer(0x4000, handle, dos::OwnSegment(), Offset(buffer), count, done);
}

std::uint8_t Dos::Read(Handle handle, const CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done) {
  if (count > buffer.size_) count = buffer.size_;
  return Transfer(0x3F00, handle, static_cast<std::uint16_t>(buffer.where_), 0, count, done);
}

std::uint8_t Dos::Write(Handle handle, const CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done) {
  if (count > buffer.size_) count = buffer.size_;
  return Transfer(0x4000, handle, static_cast<std::uint16_t>(buffer.where_), 0, count, done);
}

std::uint8_t Dos::Seek(Handle handle, std::int32_t position) {
  if (position < 0) return kSeekError;
  std::uint32_t at;
  return MovePointer(handle, 0, static_cast<std::uint32_t>(position), at);
}

std::uint8_t Dos::Position(Handle handle, std::int32_t& position) {
  std::uint32_t at = 0;
  std::uint8_t error = MovePointer(handle, 1, 0, at);
  position = error != 0 ? 0 : at > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(at);
  return error;
}

std::uint8_t Dos::LargeSize(Handle handle, std::int64_t& size) {
  size = 0;
  std::uint32_t here = 0, end = 0, back = 0;
  if (std::uint8_t error = MovePointer(handle, 1, 0, here); error != 0) return error;
  if (std::uint8_t error = MovePointer(handle, 2, 0, end); error != 0) return error;
  if (std::uint8_t error = MovePointer(handle, 0, here, back); error != 0) return error;
  size = end;
  return 0;
}

std::uint8_t Dos::Size(Handle handle, std::int32_t& size) {
  std::int64_t large = 0;
  std::uint8_t error = LargeSize(handle, large);
  size = large > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(large);
  return error;
}

std::uint8_t Dos::Delete(std::string_view path) { return PathCall(0x4100, path); }
std::uint8_t Dos::MakeDirectory(std::string_view path) { return PathCall(0x3900, path); }
std::uint8_t Dos::ChangeDirectory(std::string_view path) { return PathCall(0x3B00, path); }

char Dos::CurrentDrive() const {
  Registers r;
  r.ax = 0x1900;
  Int21(r);
  return static_cast<char>('A' + (r.ax & 0xFF));
}

std::uint8_t Dos::SelectDrive(char letter) {
  std::uint8_t number = DriveNumber(letter);
  if (number == 0xFF) return kInvalidDrive;
  Registers r;
  r.ax = 0x0E00;
  r.dx = static_cast<std::uint16_t>(number - 1);
  Int21(r);
  // 0Eh reports nothing: the drive is current only if DOS now says so.
  return CurrentDrive() == 'A' + number - 1 ? 0 : kInvalidDrive;
}

std::uint8_t Dos::CurrentDirectory(char letter, ShortString& out) const {
  out = ShortString();
  if (letter == 0) letter = CurrentDrive();
  std::uint8_t number = DriveNumber(letter);
  if (number == 0xFF) return kInvalidDrive;
  char path[64];
  Registers r;
  r.ax = 0x4700;
  r.dx = number;
  r.si = Offset(path);
  if (std::uint8_t error = Call(r); error != 0) return error;
  out.Append(static_cast<std::uint8_t>('A' + number - 1));
  out.Append(std::string_view(":\\"));
  for (std::size_t i = 0; i < sizeof path && path[i] != 0; ++i) out.Append(static_cast<std::uint8_t>(path[i]));
  return 0;
}

std::uint8_t Dos::ShortName(std::string_view path, ShortString& name) {
  name = ShortString();
  static char canonical[128];
  Registers r;
  r.ax = 0x6000;
  r.si = Offset(Asciiz(path));
  r.di = Offset(canonical);  // ES:DI, and ES is our segment
  if (std::uint8_t error = Call(r); error != 0) return error;
  std::size_t start = 0;
  for (std::size_t i = 0; i < sizeof canonical && canonical[i] != 0; ++i) {
    if (canonical[i] == '\\') start = i + 1;
  }
  for (std::size_t i = start; i < sizeof canonical && canonical[i] != 0; ++i) name.Append(static_cast<std::uint8_t>(canonical[i]));
  return 0;
}

// A PC reaches its floppies by their letters only.
bool Dos::OnFloppy(std::string_view path) {
  const char letter = static_cast<char>((path.size() > 1 && path[1] == ':' ? path[0] : CurrentDrive()) & 0xDF);
  return letter == 'A' || letter == 'B';
}

// A PC runs one program at a time: nobody else takes a folder or a file's name.
std::uint8_t Dos::ClaimCurrentDirectory() { return 0; }
bool Dos::StillNamed(Handle) { return true; }

std::int32_t Dos::FreeSpace(char letter) const {
  std::uint8_t number = letter == 0 ? 0 : DriveNumber(letter);
  if (number == 0xFF) return -1;
  Registers r;
  r.ax = 0x3600;
  r.dx = number;
  PresentBeforeService();
  DosCriticalError = 0;
  Int21(r);
  if (r.ax == 0xFFFF || DosCriticalError != 0) return -1;
  std::uint64_t bytes = std::uint64_t{r.ax} * r.bx * r.cx;
  return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(bytes);
}

}  // namespace platform
