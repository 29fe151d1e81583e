#pragma once
// What a Machine talks to for the screen and the keys: the terminal, or a headless stand-in
// (standard input that is not a terminal, or a test's key script).
#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace platform {

class Frontend {
 public:
  virtual ~Frontend() = default;

  // The next keystroke. Without `wait` it never blocks (beyond the short delay that tells a
  // lone Escape from an escape sequence); with `wait` it blocks until a key, the end of the
  // input, or a wake-up the frontend handled itself (a resize), which returns kNone.
  virtual KeyPoll NextKey(bool wait, Keystroke& key) = 0;

  // Brings the shown screen up to date; `status` (UTF-8) is the line under the screen, empty
  // when there is none.
  virtual void Draw(const Video& video, std::string_view status) = 0;

  // The terminal gets its state back and the final screen stays in the normal output.
  // Called once, by Machine::Exit.
  virtual void Finish(const Video& video) = 0;

  // A monotonic clock in microseconds: paces the drawing and counts the machine's ticks. Tests
  // replace it, and the wait below with it.
  virtual std::uint64_t NowMicros();
  // Sleeps until NowMicros() reaches `micros` (at once when it has).
  virtual void SleepUntil(std::uint64_t micros);

  // Whether somebody sees the screen live. Without a display there is no refresh to wait for,
  // so the pauses of a screen refresh cost nothing in a script.
  virtual bool Shows() const { return true; }

  // Whether a Ctrl-C typed here means cancel (a terminal's habit); in a key script byte 03h is
  // an ordinary key, as it is to a DOS program reading the keyboard.
  virtual bool CtrlCCancels() const { return false; }
};

}  // namespace platform
