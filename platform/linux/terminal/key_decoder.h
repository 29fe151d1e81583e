#pragma once
// Terminal input bytes to PC keystrokes: UTF-8 characters become cp437 characters, and the
// escape sequences of xterm-like terminals, tmux/screen, rxvt and the Linux console become the
// scan codes the PC keyboard gives for those keys.
#include <cstdint>
#include <string>

#include "platform/linux/terminal/byte_source.h"
#include "platform/linux/terminal/frontend.h"

namespace platform {

class KeyDecoder {
 public:
  // How long the rest of a sequence may take after its first byte; an Escape with nothing
  // after it for that long is the Escape key.
  static constexpr int kSequenceDelayMs = 50;

  // The next keystroke. `firstTimeoutMs` bounds the wait for its first byte (0: do not wait,
  // negative: wait). Sequences that mean no key are dropped and the next key is looked for.
  KeyPoll Next(ByteSource& source, int firstTimeoutMs, Keystroke& key);
  // Forgets the bytes read ahead (keys thrown away).
  void Clear() { pending_.clear(); }

 private:
  int Read(ByteSource& source, int timeoutMs);
  void PutBack(int byte) { pending_.insert(pending_.begin(), static_cast<char>(byte)); }
  bool Decode(ByteSource& source, int first, Keystroke& key);
  bool DecodeEscape(ByteSource& source, Keystroke& key);
  bool DecodeCsi(ByteSource& source, Keystroke& key);
  bool DecodeSs3(ByteSource& source, Keystroke& key);
  bool DecodeUtf8(ByteSource& source, int first, Keystroke& key);

  std::string pending_;  // bytes read ahead that belong to the next key
};

// The scan code the PC gives with an Alt+letter or Alt+digit (also '-' and '='), 0 for others.
std::uint8_t AltScanCode(std::uint8_t character);

}  // namespace platform
