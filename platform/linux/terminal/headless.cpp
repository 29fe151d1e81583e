#include "platform/linux/terminal/headless.h"

namespace platform {

KeyPoll HeadlessFrontend::NextKey(bool wait, Keystroke& key) {
  for (;;) {
    if (lookahead_ == ByteSource::kNothing || lookahead_ == ByteSource::kEnd) lookahead_ = source_->Next(wait ? -1 : 0);
    if (lookahead_ == ByteSource::kEnd) return wait ? KeyPoll::kEnd : KeyPoll::kNone;
    if (lookahead_ == ByteSource::kNothing) return KeyPoll::kNone;
    if (lookahead_ == 0) {
      // The pause stays until a wait takes it, so a polling copy loop cannot eat the answers.
      if (!wait) return KeyPoll::kNone;
      lookahead_ = ByteSource::kNothing;
      continue;
    }
    auto byte = static_cast<std::uint8_t>(lookahead_);
    lookahead_ = ByteSource::kNothing;
    // F11 and F12 have scan codes of 85h and 86h already: their bytes are those scan codes.
    // Any other byte from 80h up comes as the character typed with Alt and the keypad: the
    // same key code as the key whose scan code + 128 it is, and at a DOS line prompt it is the
    // accented letter or the box-drawing character that a script means to type there.
    if (byte == 0x85 || byte == 0x86) key = Keystroke{0, byte};
    else key = Keystroke{byte, 0};
    return KeyPoll::kKey;
  }
}

}  // namespace platform
