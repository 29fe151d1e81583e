// The machine on Linux: the screen and the keys through a frontend (the terminal, or a key script
// when there is none), the file services of LinuxDos, the copy buffer in the process's memory,
// and the end of the process (or, in a test, the exception that ends the run).
#include "platform/linux/linux_machine.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "platform/linux/drives/copy_ring.h"
#include "platform/linux/terminal/frontend.h"
#include "platform/linux/terminal/headless.h"
#include "platform/linux/terminal/screen_text.h"

namespace platform {
namespace {

// A copy loop asks for a key after every block; on a terminal each question is a system call, so
// it is put to the terminal at most this often. A key is still seen within a couple of
// milliseconds, far below what a person notices.
constexpr std::uint64_t kKeyPollMicros = 2000;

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
  bool polledOnce = false;
  std::uint64_t lastPollMicros = 0;
  std::array<std::uint8_t, Video::kScreenBytes> shownCells{};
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
      // The status line under the screen changed: the next frame is drawn even if the screen
      // did not.
      m.Damaged();
      swapped = true;
    }
  }
};

// Drawing while the program runs: 30 frames a second. The cells drawn are kept, so that a change
// made without counting it is drawn too.
const std::uint32_t Machine::kFrameMicros = 1000000 / 30;
const bool Machine::kComparesCells = true;

Machine::Machine(MachineOptions options) : impl_(new Impl()) {
  impl_->dos = std::make_unique<LinuxDos>(options.dos);
  dos_ = impl_->dos.get();
  shownCells_ = impl_->shownCells.data();
  impl_->frontend = std::move(options.frontend);
  if (!impl_->frontend) {
    std::function<void(const Video&)> final;
    if (options.finalScreen) final = [print = options.finalScreen](const Video& v) { print(ScreenText(v)); };
    impl_->frontend = std::make_unique<HeadlessFrontend>(std::make_unique<StringByteSource>(options.keys), std::move(final));
  }
  impl_->options = std::move(options);
  video.SetMode3();
  // What the program wrote is on the screen while a host call keeps it waiting.
  impl_->dos->DrawBeforeBlocking([](void* machine) { static_cast<Machine*>(machine)->PresentChanged(); }, this);
}

Machine::~Machine() { delete impl_; }

KeyPoll Machine::HostKey(KeyAsk ask, Keystroke& key) {
  Impl& self = *impl_;
  if (ask == KeyAsk::kPoll && self.frontend->Shows()) {
    std::uint64_t now = self.frontend->NowMicros();
    if (self.polledOnce && now - self.lastPollMicros < kKeyPollMicros) return KeyPoll::kNone;
    self.polledOnce = true;
    self.lastPollMicros = now;
  }
  return Impl::Pull(*this, ask == KeyAsk::kWait, key);
}

void Machine::HostDraw() { impl_->frontend->Draw(video, Impl::StatusLine(*this)); }

std::uint32_t Machine::HostMicros() { return static_cast<std::uint32_t>(impl_->frontend->NowMicros()); }

bool Machine::HostCtrlCCancels() const { return impl_->frontend->CtrlCCancels(); }

void Machine::HostBeforeWait() { impl_->dos->PushWrites(); }

// A floppy may have been swapped before the key, and one that came may be another program's.
void Machine::HostKeyTaken() {
  if (!HostDos(*this).Invalidate(Drive::Reason::kUserWaited)) Exit(1);
}

// The trace: the screen at every key or line wait.
void Machine::HostWaiting() {
  if (impl_->options.tracePath.empty()) return;
  AppendToFile(impl_->options.tracePath, ScreenText(video) + "----\n");
}

void Machine::HostFinish() { impl_->frontend->Finish(video); }

void Machine::HostEnd(std::uint8_t code) {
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
  if (KeyQueued()) return;
  Present(true);
  // The first microsecond of the next step, rounded up so that the wait after it is in the
  // step after that.
  const std::uint64_t step = impl_->frontend->NowMicros() * 70 / 1000000;
  impl_->frontend->SleepUntil(((step + 1) * 1000000 + 69) / 70);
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

}  // namespace platform
