#pragma once
// Keys from a script, as every host reads a standard input that is not a keyboard: every byte is
// one key code (KeyOfScriptByte), 00h means "nothing more is typed until the program next waits
// for a key", and the script's end while the program waits is the end of its input.
#include "platform/machine.h"

namespace platform {

class KeyScript {
 public:
  static constexpr int kNothing = -1;  // no byte now (asked without waiting)
  static constexpr int kEnd = -2;      // the script is over

  // The next key; `next(wait)` gives the script's next byte, kNothing or kEnd.
  template <class NextByte>
  KeyPoll Next(bool wait, Keystroke& key, NextByte next) {
    for (;;) {
      if (lookahead_ < 0) lookahead_ = static_cast<std::int16_t>(next(wait));
      if (lookahead_ == kEnd) return wait ? KeyPoll::kEnd : KeyPoll::kNone;
      if (lookahead_ == kNothing) return KeyPoll::kNone;
      if (lookahead_ == 0) {
        // The pause stays until a wait takes it, so a polling copy loop cannot eat the answers.
        if (!wait) return KeyPoll::kNone;
        lookahead_ = kNothing;
        continue;
      }
      key = KeyOfScriptByte(static_cast<std::uint8_t>(lookahead_));
      lookahead_ = kNothing;
      return KeyPoll::kKey;
    }
  }

 private:
  std::int16_t lookahead_ = kNothing;  // a byte read but not yet taken
};

}  // namespace platform
