#include "platform/linux/linux_machine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "platform/linux/drives/copy_ring.h"
#include "platform/linux/terminal/frontend.h"
#include "platform/linux/terminal/headless.h"
#include "platform/linux/terminal/screen_text.h"
#include "platform/line_input.h"
#include "platform/teletype.h"

namespace platform {
namespace {

constexpr std::uint64_t kFrameMicros = 1000000 / 30;  // drawing while the program runs: 30 a second
// A copy loop asks for a key after every block; on a terminal each question is a system call, so
// it is put to the terminal at most this often. A key is still seen within a couple of
// milliseconds, far below what a person notices.
constexpr std::uint64_t kKeyPollMicros = 2000;
constexpr std::uint8_t kF11 = 0x85, kF12 = 0x86;      // key codes (scan code with bit 7 set)

std::uint8_t KeyCodeOf(Keystroke key) {
  return key.character != 0 ? key.character : static_cast<std::uint8_t>(key.scan | 0x80);
}

void AppendToFile(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;  // a trace is a help, never a reason to stop the program
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

}  // namespace

std::uint64_t Frontend::NowMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

void Frontend::SleepUntil(std::uint64_t micros) {
  const timespec until{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000 * 1000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

struct Machine::Impl {
  MachineOptions options;
  // The copy buffer handed out and not yet released, freed with the machine at the latest:
  // after the file services, which may still write out bytes carried in it.
  std::unique_ptr<host::CopyRing> copyBuffer;
  std::unique_ptr<LinuxDos> dos;
  std::unique_ptr<Frontend> frontend;
  // The BIOS keyboard buffer: KeyAvailable leaves the key it saw here for ReadKey.
  Keystroke waiting{};
  bool hasWaiting = false;
  bool finished = false;

  // What the last frame showed, to skip frames that would change nothing.
  std::uint64_t frames = 0;
  bool drawnOnce = false;
  std::uint64_t lastFrameMicros = 0;
  bool polledOnce = false;
  std::uint64_t lastPollMicros = 0;
  std::array<std::uint8_t, Video::kScreenBytes> lastMemory{};
  std::uint16_t lastCursorLocation = 0;
  std::uint8_t lastStartLine = 0, lastEndLine = 0;
  std::string lastStatus;
  std::array<std::uint8_t, Video::kScreenBytes> hiddenPage{};

  static std::string StatusLine(Machine& m) {
    FloppyBox* box = HostDos(m).box();
    if (box == nullptr) return {};
    return " " + box->Label() + "    F11: disquette précédente  F12: disquette suivante";
  }

  // A keystroke from the frontend; F11 and F12 change floppies in the box and never reach the
  // program while a box is in use. The floppy changed is drawn before anything waits for more;
  // with the next key already typed (F12 and a key at a floppy prompt), in the program's next
  // frame, with what that key changes.
  static KeyPoll Pull(Machine& m, bool wait, Keystroke& key) {
    bool swapped = false;
    for (;;) {
      KeyPoll result = m.impl_->frontend->NextKey(wait && !swapped, key);
      if (swapped && result != KeyPoll::kKey) {
        m.Present(true);
        swapped = false;
        if (wait && result == KeyPoll::kNone) continue;
      }
      if (result != KeyPoll::kKey) return result;
      FloppyBox* box = HostDos(m).box();
      std::uint8_t code = KeyCodeOf(key);
      if (box == nullptr || key.character != 0 || (code != kF11 && code != kF12)) return result;
      if (code == kF12) box->InsertNext(); else box->InsertPrevious();
      swapped = true;
    }
  }

  // int 16h AH=00h without the draw and trace (ReadLine does those once per line).
  static Keystroke WaitKey(Machine& m) {
    Impl& self = *m.impl_;
    if (self.hasWaiting) {
      self.hasWaiting = false;
      return self.waiting;
    }
    Keystroke key;
    for (;;) {
      KeyPoll result = Pull(m, true, key);
      if (result == KeyPoll::kKey) {
        // The program waited for this key: a floppy may have been swapped meanwhile.
        HostDos(m).MediumMayHaveChanged();
        return key;
      }
      if (result == KeyPoll::kEnd) m.Exit(255);  // as on Ctrl-Break
    }
  }

  // A key the program has not read yet, looked for without waiting and without the poll's
  // throttle: keys typed ahead (a paste, a held key) are answered without a frame or a pause each.
  static bool KeyQueued(Machine& m) {
    Impl& self = *m.impl_;
    if (self.hasWaiting) return true;
    if (Pull(m, false, self.waiting) != KeyPoll::kKey) return false;
    self.hasWaiting = true;
    return true;
  }

  // The screen is that of the last frame. (The status line changes only with F11 and F12, which
  // draw at once.)
  static bool Unchanged(Machine& m) {
    const Impl& self = *m.impl_;
    return self.drawnOnce && std::memcmp(self.lastMemory.data(), m.video.memory.data(), Video::kScreenBytes) == 0 &&
           self.lastCursorLocation == m.video.cursorLocation && self.lastStartLine == m.video.cursorStartLine &&
           self.lastEndLine == m.video.cursorEndLine;
  }

  // A file service may keep the program waiting (a slow floppy): a changed screen is drawn
  // before it, whatever the frame cap, which only spares the polls that never wait.
  static void PresentBeforeBlocking(Machine& m) {
    const Impl& self = *m.impl_;
    if (self.finished || (Unchanged(m) && self.lastStatus == StatusLine(m))) return;
    m.Present(true);
  }

  static void Trace(Machine& m) {
    if (m.impl_->options.tracePath.empty()) return;
    AppendToFile(m.impl_->options.tracePath, ScreenText(m.video) + "----\n");
  }
};

Machine::Machine(MachineOptions options) : impl_(new Impl()) {
  impl_->dos = std::make_unique<LinuxDos>(options.dos);
  dos_ = impl_->dos.get();
  impl_->frontend = std::move(options.frontend);
  if (!impl_->frontend) {
    std::function<void(const Video&)> final;
    if (options.finalScreen) final = [print = options.finalScreen](const Video& v) { print(ScreenText(v)); };
    impl_->frontend = std::make_unique<HeadlessFrontend>(std::make_unique<StringByteSource>(options.keys), std::move(final));
  }
  impl_->options = std::move(options);
  video.SetMode3();
  // What the program wrote is on the screen while a host call keeps it waiting.
  impl_->dos->DrawBeforeBlocking([](void* machine) { Impl::PresentBeforeBlocking(*static_cast<Machine*>(machine)); },
                                 this);
}

Machine::~Machine() { delete impl_; }

bool Machine::KeyAvailable() {
  Present(false);
  if (impl_->hasWaiting) return true;
  if (impl_->frontend->Shows()) {
    std::uint64_t now = impl_->frontend->NowMicros();
    if (impl_->polledOnce && now - impl_->lastPollMicros < kKeyPollMicros) return false;
    impl_->polledOnce = true;
    impl_->lastPollMicros = now;
  }
  if (Impl::Pull(*this, false, impl_->waiting) != KeyPoll::kKey) return false;
  impl_->hasWaiting = true;
  return true;
}

Keystroke Machine::ReadKey() {
  impl_->dos->PushWrites();
  // Drawn at every wait. A key already typed is answered at once: then only a changed screen is
  // drawn, so that keys pasted at a prompt cost no frame each.
  if (!(Impl::Unchanged(*this) && Impl::KeyQueued(*this))) Present(true);
  Impl::Trace(*this);
  Keystroke key = Impl::WaitKey(*this);
  // A Linux user at a terminal means cancel by Ctrl-C: it comes as Escape, the programs' cancel
  // at every prompt, rather than as the ordinary key that would confirm an "any other key"
  // prompt. A key script's 03h stays the ordinary key; the DOS line input (ReadLine) keeps its
  // own Ctrl-C end.
  if (key.character == 0x03 && impl_->frontend->CtrlCCancels()) key = {0x1B, 0x01};
  return key;
}

std::uint32_t Machine::Ticks() {
  if (impl_->options.ticks) return impl_->options.ticks();
  const double seconds = static_cast<double>(impl_->frontend->NowMicros()) / 1e6;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds * 18.2065));
}

void Machine::WaitRetrace() {
  // The pause exists so that a text stays visible for a refresh or two: draw it first, and skip
  // the wait when nothing is shown (a script would otherwise sleep at every floppy prompt).
  if (!impl_->frontend->Shows()) return;
  // A key typed ahead replaces the text at once anyway.
  if (Impl::KeyQueued(*this)) return;
  Present(true);
  // The first microsecond of the next step, rounded up so that the wait after it is in the
  // step after that.
  const std::uint64_t step = impl_->frontend->NowMicros() * 70 / 1000000;
  impl_->frontend->SleepUntil(((step + 1) * 1000000 + 69) / 70);
}

ShortString Machine::ReadLine(std::uint8_t maxChars) {
  impl_->dos->PushWrites();
  Present(true);
  Impl::Trace(*this);
  return EditDosLine(*this, maxChars, &Impl::WaitKey);
}

// A process has memory enough, unless its address space is nearly spent (ulimit -v): then no
// copy buffer can be had at all.
std::uint32_t Machine::FreeMemory() const {
  if (!impl_->copyBuffer && !host::CopyRing::Available(0xFFFF)) return 0;
  return impl_->options.freeMemory;
}

CopyBuffer Machine::AllocateCopyBuffer(std::uint16_t size) {
  if (size == 0 || impl_->copyBuffer) return {};
  impl_->copyBuffer = host::CopyRing::Make(size);
  if (!impl_->copyBuffer) return {};
  return CopyBuffer(reinterpret_cast<std::uintptr_t>(impl_->copyBuffer.get()), size);
}

void Machine::ReleaseCopyBuffer(CopyBuffer& buffer) {
  if (buffer.allocated() && buffer.where_ == reinterpret_cast<std::uintptr_t>(impl_->copyBuffer.get())) {
    impl_->dos->SetAsideCopyRing();
    impl_->copyBuffer.reset();
  }
  buffer = CopyBuffer();
}

void Machine::WriteHiddenPage(std::uint16_t offset, const std::uint8_t* from, std::uint16_t count) {
  std::memcpy(impl_->hiddenPage.data() + offset, from, count);
}

void Machine::ReadHiddenPage(std::uint16_t offset, std::uint8_t* to, std::uint16_t count) const {
  std::memcpy(to, impl_->hiddenPage.data() + offset, count);
}

void Machine::WriteStandardOutput(std::string_view text) {
  for (char c : text) teletype::Put(video, static_cast<std::uint8_t>(c));
}

void Machine::Exit(std::uint8_t code) {
  if (!impl_->finished) {
    impl_->finished = true;
    impl_->hasWaiting = false;
    impl_->frontend->Finish(video);
  }
  impl_->dos->PushWrites();
  if (auto end = impl_->options.endProcess) {
    // What the machine's destruction does (open files closed, the terminal's descriptors given
    // back), then the process ends with nothing unwound.
    delete impl_;
    impl_ = nullptr;
    end(code);
  }
  ThrowProgramExit(code);
}

void Machine::Present(bool force) {
  Impl& self = *impl_;
  if (self.finished) return;
  std::uint64_t now = self.frontend->NowMicros();
  if (!force && self.drawnOnce && now - self.lastFrameMicros < kFrameMicros) return;
  std::string status = Impl::StatusLine(*this);
  if (!force && Impl::Unchanged(*this) && self.lastStatus == status) return;
  self.frontend->Draw(video, status);
  std::memcpy(self.lastMemory.data(), video.memory.data(), Video::kScreenBytes);
  self.lastCursorLocation = video.cursorLocation;
  self.lastStartLine = video.cursorStartLine;
  self.lastEndLine = video.cursorEndLine;
  self.lastStatus = std::move(status);
  // The frame cap counts from the last frame drawn while the program ran: the first change
  // after a wait is drawn at once (the answer to a prompt, then a slow open or read).
  self.lastFrameMicros = force ? now - kFrameMicros : now;
  self.drawnOnce = true;
  ++self.frames;
}

std::uint64_t Machine::framesDrawn() const { return impl_->frames; }

}  // namespace platform
