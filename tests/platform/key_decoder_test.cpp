// Terminal bytes to PC keystrokes, for the sequences of the terminals people use.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/terminal/key_decoder.h"

namespace {

using platform::ByteSource;
using platform::KeyDecoder;
using platform::KeyPoll;
using platform::Keystroke;

// Bytes with pauses: kPause stands for a gap longer than the sequence delay.
constexpr int kPause = -1;
class ScriptSource final : public ByteSource {
 public:
  explicit ScriptSource(std::vector<int> script) : script_(std::move(script)) {}
  int Next(int) override {
    if (position_ >= script_.size()) return kEnd;
    int b = script_[position_++];
    return b == kPause ? kNothing : b;
  }

 private:
  std::vector<int> script_;
  std::size_t position_ = 0;
};

std::vector<int> Bytes(std::string_view s) {
  std::vector<int> bytes;
  for (char c : s) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

// Key codes as the programs see them: the character, or the scan code with bit 7 set.
std::vector<int> Decode(std::vector<int> script) {
  ScriptSource source(std::move(script));
  KeyDecoder decoder;
  std::vector<int> codes;
  Keystroke key;
  for (int guard = 0; guard < 100; ++guard) {
    KeyPoll r = decoder.Next(source, 0, key);
    if (r == KeyPoll::kEnd) break;
    if (r == KeyPoll::kNone) continue;  // a pause between keys
    codes.push_back(key.character != 0 ? key.character : (key.scan | 0x80));
  }
  return codes;
}

struct Case {
  const char* what;
  std::string_view bytes;
  std::vector<int> codes;
};

TEST(KeyDecoder, SequencesOfCommonTerminals) {
  const Case cases[] = {
      // xterm, CSI and SS3 forms
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {0xC8, 0xD0, 0xCD, 0xCB}},
      {"application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {0xC8, 0xD0, 0xCD, 0xCB}},
      {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {0xC7, 0xCF, 0xC7, 0xCF}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0xD2, 0xD3, 0xC9, 0xD1}},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0xBB, 0xBC, 0xBD, 0xBE}},
      {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4}},
      {"F11 F12 are 23~ 24~", "\x1b[23~\x1b[24~", {0x85, 0x86}},
      {"modifiers", "\x1b[1;5A\x1b[1;3D\x1b[1;2P\x1b[3;5~\x1b[24;2~\x1b[1;5H",
       {0x8D, 0x9B, 0xD4, 0x93, 0x88, 0xF7}},
      {"SS3 with a modifier", "\x1bO5P\x1bO1;3Q", {0xDE, 0xE9}},
      {"Shift+Tab", "\x1b[Z", {0x8F}},
      // tmux and screen
      {"tmux Home End", "\x1b[1~\x1b[4~", {0xC7, 0xCF}},
      {"rxvt Home End F1", "\x1b[7~\x1b[8~\x1b[11~", {0xC7, 0xCF, 0xBB}},
      {"rxvt modified keys", "\x1b[2$\x1b[11^\x1bOa\x1b[b", {0xD2, 0xDE, 0x8D, 0xD0}},
      // Linux console
      {"console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0xBB, 0xBC, 0xBD, 0xBE, 0xBF}},
      {"console F6 F11", "\x1b[17~\x1b[23~", {0xC0, 0x85}},
      // Plain bytes
      {"Enter Escape Tab", "\r\n\t", {0x0D, 0x0D, 0x09}},
      {"both Backspaces", "\x7f\x08", {0x08, 0x08}},
      {"Ctrl+letters", "\x01\x03\x1a", {0x01, 0x03, 0x1A}},
      {"UTF-8 to cp437", "aé█Ç", {'a', 0x82, 0xDB, 0x80}},
      {"no cp437 form, bad UTF-8", "€\xff\xc3(x", {'(', 'x'}},
      // Alt as ESC + key: character 0 and the PC's Alt scan code
      {"Alt letters", "\x1b" "a\x1bZ\x1bq", {0x9E, 0xAC, 0x90}},
      {"Alt digits", "\x1b" "1\x1b" "9\x1b" "0", {0xF8, 0x80, 0x81}},
      // Dropped: unknown sequences, mouse reports, cut-off sequences
      {"unknown sequences", "\x1b[99~\x1b[1;5X\x1b[<0;3;4M\x1b[?1;2cq", {'q'}},
      {"sequence cut by a control key", "\x1b[1;\r", {0x0D}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(Bytes(c.bytes)), c.codes) << c.what;
}

TEST(KeyDecoder, LoneEscapeAfterAPause) {
  EXPECT_EQ(Decode({0x1B}), (std::vector<int>{0x1B}));
  EXPECT_EQ(Decode({0x1B, kPause, 'a'}), (std::vector<int>{0x1B, 'a'}));
  EXPECT_EQ(Decode({0x1B, kPause, 0x1B, '[', 'A'}), (std::vector<int>{0x1B, 0xC8}));
  EXPECT_EQ(Decode({0x1B, 0x1B, kPause}), (std::vector<int>{0x1B, 0x1B}));
  // ESC O with nothing after it was Alt+O; ESC [ cut off by a pause is dropped.
  EXPECT_EQ(Decode({0x1B, 'O', kPause, 'x'}), (std::vector<int>{0x98, 'x'}));
  EXPECT_EQ(Decode({0x1B, '[', kPause, 'x'}), (std::vector<int>{'x'}));
}

TEST(KeyDecoder, ScanCodesCameWithCharacters) {
  ScriptSource source(Bytes("A\r\x1b"));
  KeyDecoder decoder;
  Keystroke key;
  const Keystroke expected[] = {{'A', 0x1E}, {0x0D, 0x1C}, {0x1B, 0x01}};
  for (const Keystroke& e : expected) {
    ASSERT_EQ(decoder.Next(source, 0, key), KeyPoll::kKey);
    EXPECT_EQ(key.character, e.character);
    EXPECT_EQ(key.scan, e.scan);
  }
  EXPECT_EQ(decoder.Next(source, 0, key), KeyPoll::kEnd);
}

TEST(KeyDecoder, GarbageNeverCrashes) {
  std::vector<int> noise;
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    int b = static_cast<int>((state >> 16) & 0xFF);
    noise.push_back(b % 7 == 0 ? 0x1B : b);
  }
  ScriptSource source(noise);
  KeyDecoder decoder;
  Keystroke key;
  int keys = 0;
  while (decoder.Next(source, 0, key) != KeyPoll::kEnd) ++keys;
  EXPECT_GT(keys, 0);
}

}  // namespace
