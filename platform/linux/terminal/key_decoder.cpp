#include "platform/linux/terminal/key_decoder.h"

#include <array>

#include "platform/cp437.h"

namespace platform {
namespace {

// The PC keyboard's scan codes for the letters a-z, in alphabetical order.
constexpr std::array<std::uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Keys without a character, with the scan codes the BIOS gives alone and with Shift, Ctrl
// or Alt held down.
enum class Key : std::uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete, kBackTab,
};
struct Scans {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<Scans, 23> kScans = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // Page Up
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // Page Down
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
    {0x0F, 0x0F, 0x94, 0xA5},  // Shift+Tab
}};

// Modifier bits as xterm counts them in its parameter (value - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// CSI <number> ~ (xterm, tmux/screen, the Linux console, rxvt).
struct Numbered {
  int number;
  Key key;
};
constexpr std::array<Numbered, 20> kTildeKeys = {{
    {1, Key::kHome}, {2, Key::kInsert}, {3, Key::kDelete}, {4, Key::kEnd}, {5, Key::kPageUp},
    {6, Key::kPageDown}, {7, Key::kHome}, {8, Key::kEnd}, {11, Key::kF1}, {12, Key::kF2},
    {13, Key::kF3}, {14, Key::kF4}, {15, Key::kF5}, {17, Key::kF6}, {18, Key::kF7},
    {19, Key::kF8}, {20, Key::kF9}, {21, Key::kF10}, {23, Key::kF11}, {24, Key::kF12},
}};

// CSI or SS3 followed by one final letter.
struct Lettered {
  char final;
  Key key;
  int modifiers;  // implied by the letter itself (rxvt's lower-case arrows)
};
constexpr std::array<Lettered, 15> kCsiLetters = {{
    {'A', Key::kUp, 0}, {'B', Key::kDown, 0}, {'C', Key::kRight, 0}, {'D', Key::kLeft, 0},
    {'H', Key::kHome, 0}, {'F', Key::kEnd, 0}, {'P', Key::kF1, 0}, {'Q', Key::kF2, 0},
    {'R', Key::kF3, 0}, {'S', Key::kF4, 0}, {'Z', Key::kBackTab, 0},
    {'a', Key::kUp, kShift}, {'b', Key::kDown, kShift}, {'c', Key::kRight, kShift}, {'d', Key::kLeft, kShift},
}};
constexpr std::array<Lettered, 14> kSs3Letters = {{
    {'A', Key::kUp, 0}, {'B', Key::kDown, 0}, {'C', Key::kRight, 0}, {'D', Key::kLeft, 0},
    {'H', Key::kHome, 0}, {'F', Key::kEnd, 0}, {'P', Key::kF1, 0}, {'Q', Key::kF2, 0},
    {'R', Key::kF3, 0}, {'S', Key::kF4, 0},
    {'a', Key::kUp, kCtrl}, {'b', Key::kDown, kCtrl}, {'c', Key::kRight, kCtrl}, {'d', Key::kLeft, kCtrl},
}};
// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
constexpr std::array<Key, 5> kLinuxFunctionKeys = {Key::kF1, Key::kF2, Key::kF3, Key::kF4, Key::kF5};

Keystroke Extended(Key key, int modifiers) {
  const Scans& scans = kScans[static_cast<std::size_t>(key)];
  // The PC has one code per key and modifier; Ctrl wins over Alt, Alt over Shift.
  std::uint8_t scan = (modifiers & kCtrl) ? scans.ctrl
                      : (modifiers & (kAlt | kMeta)) ? scans.alt
                      : (modifiers & kShift) ? scans.shift
                                             : scans.plain;
  return {0, scan};
}

// The scan code that comes with a plain character typed on the PC keyboard (0 when unknown).
std::uint8_t CharacterScanCode(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return kLetterScans[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScans[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(c - '1' + 0x02);
  if (c == '0') return 0x0B;
  if (c == ' ') return 0x39;
  return 0;
}

// "a;b;c" to at most four numbers; an empty field is 0 (the terminal's default).
struct Parameters {
  std::array<int, 4> values{};
  std::size_t count = 0;
  int At(std::size_t i, int fallback) const { return i < count && values[i] != 0 ? values[i] : fallback; }
};
bool ParseParameters(const std::string& text, Parameters& out) {
  out = {};
  if (text.empty()) return true;
  out.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (out.count == out.values.size()) return false;
      ++out.count;
    } else if (c >= '0' && c <= '9') {
      int& v = out.values[out.count - 1];
      if (v > 10000) return false;
      v = v * 10 + (c - '0');
    } else {
      return false;  // private markers (mouse reports, replies to queries): not keys
    }
  }
  return true;
}

}  // namespace

std::uint8_t AltScanCode(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return kLetterScans[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScans[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(c - '1' + 0x78);
  if (c == '0') return 0x81;
  if (c == '-') return 0x82;
  if (c == '=') return 0x83;
  return 0;
}

int KeyDecoder::Read(ByteSource& source, int timeoutMs) {
  if (!pending_.empty()) {
    auto byte = static_cast<unsigned char>(pending_.front());
    pending_.erase(pending_.begin());
    return byte;
  }
  return source.Next(timeoutMs);
}

KeyPoll KeyDecoder::Next(ByteSource& source, int firstTimeoutMs, Keystroke& key) {
  for (;;) {
    int first = Read(source, firstTimeoutMs);
    if (first == ByteSource::kEnd) return KeyPoll::kEnd;
    if (first == ByteSource::kNothing) return KeyPoll::kNone;
    if (Decode(source, first, key)) return KeyPoll::kKey;
  }
}

bool KeyDecoder::Decode(ByteSource& source, int first, Keystroke& key) {
  auto c = static_cast<std::uint8_t>(first);
  switch (c) {
    case 0x1B: return DecodeEscape(source, key);
    case 0x7F:
    case 0x08: key = {0x08, 0x0E}; return true;  // Backspace, whichever the terminal sends
    case 0x0D:
    case 0x0A: key = {0x0D, 0x1C}; return true;  // Enter, also from a terminal that sends LF
    case 0x09: key = {0x09, 0x0F}; return true;
    case 0x00: key = {0, 0x03}; return true;     // Ctrl+Space / Ctrl+2
    case 0x1C: key = {0x1C, 0x2B}; return true;  // Ctrl+backslash
    case 0x1D: key = {0x1D, 0x1B}; return true;  // Ctrl+]
    case 0x1E: key = {0x1E, 0x07}; return true;  // Ctrl+^
    case 0x1F: key = {0x1F, 0x0C}; return true;  // Ctrl+_
    default: break;
  }
  if (c < 0x20) {  // Ctrl+letter
    key = {c, kLetterScans[c - 1]};
    return true;
  }
  if (c < 0x80) {
    key = {c, CharacterScanCode(c)};
    return true;
  }
  return DecodeUtf8(source, first, key);
}

bool KeyDecoder::DecodeEscape(ByteSource& source, Keystroke& key) {
  int next = Read(source, kSequenceDelayMs);
  if (next < 0) {
    key = {0x1B, 0x01};  // nothing followed: the Escape key itself
    return true;
  }
  if (next == '[') return DecodeCsi(source, key);
  if (next == 'O') return DecodeSs3(source, key);
  auto c = static_cast<std::uint8_t>(next);
  if (std::uint8_t scan = AltScanCode(c); scan != 0) {
    key = {0, scan};
    return true;
  }
  if (c == 0x7F || c == 0x08) {
    key = {0, 0x0E};  // Alt+Backspace
    return true;
  }
  // Escape typed quickly before another key (or twice): both keys count.
  PutBack(next);
  key = {0x1B, 0x01};
  return true;
}

bool KeyDecoder::DecodeCsi(ByteSource& source, Keystroke& key) {
  int c = Read(source, kSequenceDelayMs);
  if (c == '[') {  // the Linux console's F1-F5
    int final = Read(source, kSequenceDelayMs);
    if (final < 'A' || final > 'E') return false;
    key = Extended(kLinuxFunctionKeys[static_cast<std::size_t>(final - 'A')], 0);
    return true;
  }
  std::string parameters;
  bool intermediate = false;
  for (int length = 0;; ++length, c = Read(source, kSequenceDelayMs)) {
    if (c < 0 || length > 32) return false;  // cut short or runaway: drop it
    if (c >= 0x30 && c <= 0x3F) {
      parameters.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c <= 0x2F && c != '$') {
      intermediate = true;
    } else if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      break;
    } else {
      PutBack(c);  // a control byte or a character: the sequence was broken off
      return false;
    }
  }
  Parameters p;
  if (intermediate || !ParseParameters(parameters, p)) return false;
  int modifiers = p.At(1, 1) - 1;
  if (c == '~' || c == '$' || c == '^' || c == '@') {
    if (c == '$') modifiers = kShift;  // rxvt marks modified keys with the final byte
    if (c == '^') modifiers = kCtrl;
    if (c == '@') modifiers = kCtrl | kShift;
    int number = p.At(0, 0);
    for (const Numbered& entry : kTildeKeys)
      if (entry.number == number) {
        key = Extended(entry.key, modifiers);
        return true;
      }
    return false;
  }
  for (const Lettered& entry : kCsiLetters)
    if (entry.final == c) {
      key = Extended(entry.key, modifiers | entry.modifiers);
      return true;
    }
  return false;
}

bool KeyDecoder::DecodeSs3(ByteSource& source, Keystroke& key) {
  int c = Read(source, kSequenceDelayMs);
  if (c < 0) {
    key = {0, AltScanCode('O')};  // ESC O alone is Alt+O
    return true;
  }
  std::string parameters;  // some terminals put the modifier here: ESC O 5 P
  for (int length = 0; c >= 0x30 && c <= 0x3F; ++length, c = Read(source, kSequenceDelayMs))
    if (length > 8) return false; else parameters.push_back(static_cast<char>(c));
  if (c < 0) return false;
  Parameters p;
  if (!ParseParameters(parameters, p)) return false;
  int modifiers = p.At(p.count > 1 ? 1 : 0, 1) - 1;
  if (c == 'M') {
    key = {0x0D, 0x1C};  // keypad Enter
    return true;
  }
  for (const Lettered& entry : kSs3Letters)
    if (entry.final == c) {
      key = Extended(entry.key, modifiers | entry.modifiers);
      return true;
    }
  if (c < 0x40 || c > 0x7E) PutBack(c);
  return false;
}

bool KeyDecoder::DecodeUtf8(ByteSource& source, int first, Keystroke& key) {
  auto lead = static_cast<std::uint8_t>(first);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::string bytes(1, static_cast<char>(lead));
  while (bytes.size() < length) {
    int next = Read(source, kSequenceDelayMs);
    if (next < 0) return false;
    if ((next & 0xC0) != 0x80) {
      PutBack(next);
      return false;
    }
    bytes.push_back(static_cast<char>(next));
  }
  std::size_t used = 0;
  int code = cp437::DecodeOne(bytes, used);
  if (code < 0) return false;  // not UTF-8, or no such character on the PC
  key = {static_cast<std::uint8_t>(code), 0};
  return true;
}

}  // namespace platform
