// The part of the machine that is the same on every host: the key typed ahead, what was drawn
// last and how often, the keys at a prompt and DOS standard output. Each host gives it its
// keyboard, its clock and its screen through the Host* calls.
#include "platform/machine.h"

#include <cstring>

#include "platform/teletype.h"

namespace platform {

bool Machine::KeyAvailable() {
  Present(false);
  if (hasWaiting_) return true;
  hasWaiting_ = HostKey(KeyAsk::kPoll, waiting_) == KeyPoll::kKey;
  return hasWaiting_;
}

bool Machine::KeyQueued() {
  if (!hasWaiting_) hasWaiting_ = HostKey(KeyAsk::kNow, waiting_) == KeyPoll::kKey;
  return hasWaiting_;
}

Keystroke Machine::WaitKey() {
  Keystroke key = waiting_;
  if (hasWaiting_) {
    hasWaiting_ = false;
  } else {
    for (;;) {
      KeyPoll result = HostKey(KeyAsk::kWait, key);
      if (result == KeyPoll::kKey) break;
      if (result == KeyPoll::kEnd) Exit(255);  // as on Ctrl-Break
    }
  }
  // A key typed ahead may have been typed after a floppy was swapped, as a waited one: both
  // are taken the same way.
  HostKeyTaken();
  return key;
}

Keystroke Machine::ReadKey() {
  HostBeforeWait();
  // Drawn at every wait. A key already typed is answered at once: then only a changed screen is
  // drawn, so that keys pasted at a prompt cost no frame each.
  if (!(Unchanged() && KeyQueued())) Present(true);
  HostWaiting();
  Keystroke key = WaitKey();
  // A Linux user at a terminal means cancel by Ctrl-C: it comes as Escape, the programs' cancel
  // at every prompt, rather than as the ordinary key that would confirm an "any other key"
  // prompt. On a PC keyboard, and in a key script, 03h stays the ordinary key; the DOS line
  // input (ReadLine) keeps its own Ctrl-C end.
  if (key.character == 0x03 && HostCtrlCCancels()) key = {0x1B, 0x01};
  return key;
}

void Machine::WriteStandardOutput(std::string_view cp437) {
  for (char c : cp437) teletype::Put(video, static_cast<std::uint8_t>(c));
}

void Machine::Exit(std::uint8_t code) {
  if (!finished_) {
    finished_ = true;
    hasWaiting_ = false;
    HostFinish();
  }
  HostEnd(code);
}

bool Machine::Unchanged() const {
  if (!drawnOnce_) return false;
  if (!kComparesCells) return shownGeneration_ == video.generation;
  // The cells themselves: a test, or a writer that forgets to count its change, cannot leave a
  // stale screen there.
  return std::memcmp(shownCells_, video.memory.data(), Video::kScreenBytes) == 0 &&
         shownCursor_ == video.cursorLocation && shownStartLine_ == video.cursorStartLine &&
         shownEndLine_ == video.cursorEndLine;
}

void Machine::Present(bool force) {
  if (finished_) return;
  std::uint32_t now = 0;
  if (kFrameMicros != 0) {
    now = HostMicros();
    if (!force && drawnOnce_ && now - lastFrameMicros_ < kFrameMicros) return;
  }
  if (!force && Unchanged()) return;
  HostDraw();
  if (kComparesCells) {
    std::memcpy(shownCells_, video.memory.data(), Video::kScreenBytes);
    shownCursor_ = video.cursorLocation;
    shownStartLine_ = video.cursorStartLine;
    shownEndLine_ = video.cursorEndLine;
  } else {
    shownGeneration_ = video.generation;
  }
  // The frame cap counts from the last frame drawn while the program ran: the first change
  // after a wait is drawn at once (the answer to a prompt, then a slow open or read).
  lastFrameMicros_ = force ? now - kFrameMicros : now;
  drawnOnce_ = true;
  ++frames_;
}

void Machine::PresentChanged() {
  if (!Unchanged()) Present(true);
}

}  // namespace platform
