/*
 * Lets the key script turn the source's bytes into keystrokes.
 */
#include "platform/linux/terminal/headless.h"

namespace platform {

// The lambda below hands source results on unconverted, so both sentinels must agree.
static_assert(ByteSource::kNothing == KeyScript::kNothing && ByteSource::kEnd == KeyScript::kEnd);

KeyPoll HeadlessFrontend::NextKey(bool wait, Keystroke& key) {
  return script_.Next(wait, key, [this](bool waits) { return source_->Next(waits ? -1 : 0); });
}

}  // namespace platform
