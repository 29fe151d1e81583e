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
    key = KeyOfScriptByte(byte);
    return KeyPoll::kKey;
  }
}

}  // namespace platform
