#pragma once
// The one text type of both programs: a length byte and up to 255 code page 437 characters.
// Every operation that would pass 255 characters cuts at 255, here and nowhere else.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cp437.h"
#include "platform/shared_words.h"

class ShortString {
 public:
  static constexpr std::size_t kMaxLength = 255;

  constexpr ShortString() = default;
  // From cp437 bytes; what passes 255 characters is dropped.
  constexpr explicit ShortString(std::string_view cp437) { Append(cp437); }

  constexpr std::uint8_t length() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  // Shortens (or, with the bytes already in place, lengthens) the text, as assigning the
  // length byte does. Never beyond 255.
  constexpr void SetLength(std::size_t n) { length_ = static_cast<std::uint8_t>(std::min(n, kMaxLength)); }

  // 0-based access to the characters.
  constexpr std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(chars_[i]); }
  constexpr void Set(std::size_t i, std::uint8_t ch) { chars_[i] = static_cast<char>(ch); }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  // The 255 bytes of room (for reading a record field into place).
  char* room() { return chars_.data(); }

  constexpr ShortString& Append(std::string_view cp437) {
    for (char c : cp437) {
      if (length_ == kMaxLength) break;
      chars_[length_++] = c;
    }
    return *this;
  }
  constexpr ShortString& Append(std::uint8_t ch) {
    if (length_ < kMaxLength) chars_[length_++] = static_cast<char>(ch);
    return *this;
  }
  constexpr ShortString& operator+=(const ShortString& other) { return Append(other.view()); }
  constexpr ShortString& operator+=(std::uint8_t ch) { return Append(ch); }
  friend constexpr ShortString operator+(ShortString a, const ShortString& b) { return a += b; }

  // Characters [from, from + count) (0-based), cut to what exists.
  constexpr ShortString Sub(std::size_t from, std::size_t count = kMaxLength) const {
    ShortString s;
    if (from < length_) s.Append(std::string_view(chars_.data() + from, std::min<std::size_t>(count, length_ - from)));
    return s;
  }
  constexpr ShortString Left(std::size_t count) const { return Sub(0, count); }

  // 0-based position of the first / last `ch`, or npos.
  constexpr std::size_t Find(std::uint8_t ch) const { return view().find(static_cast<char>(ch)); }
  constexpr std::size_t FindLast(std::uint8_t ch) const { return view().rfind(static_cast<char>(ch)); }
  static constexpr std::size_t npos = std::string_view::npos;

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }

  // Decimal form of a 32-bit signed number: a minus sign, no leading zeros or blanks.
  static constexpr ShortString Number(std::int32_t n) {
    char digits[12];
    int count = 0;
    const bool negative = n < 0;
    // Unsigned, so that the smallest number has its magnitude, and 32-bit division suffices.
    std::uint32_t v = negative ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    do {
      digits[count++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    ShortString s;
    if (negative) s.Append(std::uint8_t{'-'});
    while (count > 0) s.Append(static_cast<std::uint8_t>(digits[--count]));
    return s;
  }

 private:
  std::uint8_t length_ = 0;
  std::array<char, kMaxLength> chars_{};
};

namespace text_detail {
// Reached only while a literal is converted at compile time and holds a character outside the
// code page: a call to a function that is not constexpr stops the compilation there.
void CharacterNotInCodePage437();

// Compile-time UTF-8 to cp437 for the programs' own texts; a character outside the code page
// makes the literal fail to compile.
consteval std::uint8_t Cp437Of(std::string_view utf8) {
  for (int code = 0; code < 256; ++code)
    if (platform::cp437::kGlyphTable[static_cast<std::size_t>(code)] == utf8 && !(code == 0 && utf8 == " "))
      return static_cast<std::uint8_t>(code);
  CharacterNotInCodePage437();
  return 0;
}
}  // namespace text_detail

// "Accès refusé"_t: a text of the system, written in UTF-8 in the source and stored in cp437.
consteval ShortString operator""_t(const char* s, std::size_t n) {
  ShortString out;
  std::size_t i = 0;
  while (i < n) {
    auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead < 0x80) {
      out.Append(lead);  // ASCII stands for itself, control bytes included
    } else {
      out.Append(text_detail::Cp437Of(std::string_view(s + i, len)));
    }
    i += len;
  }
  return out;
}

// "Accès refusé"_k: the same text kept once in read-only data, as a length byte and its cp437
// characters, each of the shared words (platform/shared_words.h) in it as one byte. A text built
// in place from "…"_t costs code at every use; a stored one costs a pointer and one call where a
// ShortString is needed, which keeps the installer small enough for the first floppy. It turns
// into a ShortString wherever one is expected.
class StoredText {
 public:
  consteval explicit StoredText(const char* packed) : bytes_(packed) {}
  // Always in place: a call to this wrapper costs as much as the call to Expand it makes, and it
  // would want the text's pointer kept in memory for it.
  [[gnu::always_inline]] operator ShortString() const { return Expand(bytes_); }

  // A stored form (text_detail::Packed) as a ShortString. Out of line on purpose: one copy of
  // the code that fills a ShortString.
  [[gnu::noinline]] static ShortString Expand(const char* packed);

 private:
  const char* bytes_;
};

namespace text_detail {

// A stored text's bytes: 01h-1Eh stand for the shared word of that number; 1Fh keeps the byte
// after it as it is (a character that is one of these codes); any other byte is a character.
inline constexpr std::uint8_t kLiteral = 0x1F;
inline constexpr std::size_t kWordCount = std::size(kSharedWords);
static_assert(kWordCount < kLiteral, "at most 30 shared words");

consteval ShortString SharedWord(std::size_t index) {
  return operator""_t(kSharedWords[index].data(), kSharedWords[index].size());
}

// The shared words in cp437, one after the other, each after its length: the table the stored
// texts are packed and expanded with.
inline constexpr std::size_t kWordTableSize = []() consteval {
  std::size_t n = 0;
  for (std::size_t w = 0; w < kWordCount; ++w) n += 1 + SharedWord(w).length();
  return n;
}();
inline constexpr std::array<std::uint8_t, kWordTableSize> kWordTable = []() consteval {
  std::array<std::uint8_t, kWordTableSize> out{};
  std::size_t n = 0;
  for (std::size_t w = 0; w < kWordCount; ++w) {
    const ShortString word = SharedWord(w);
    out[n++] = word.length();
    for (std::size_t i = 0; i < word.length(); ++i) out[n++] = word[i];
  }
  return out;
}();

// The longest shared word at `at` in `text`: its number (1-30, 0 for none) and its length.
struct WordMatch {
  std::uint8_t code = 0;
  std::uint8_t length = 0;
};
constexpr WordMatch WordAt(const ShortString& text, std::size_t at) {
  WordMatch best;
  std::uint8_t code = 1;
  for (std::size_t i = 0; i < kWordTableSize; i += 1 + kWordTable[i], ++code) {
    const std::uint8_t length = kWordTable[i];
    if (length <= best.length || at + length > text.length()) continue;
    bool same = true;
    for (std::size_t k = 0; k < length && same; ++k) same = text[at + k] == kWordTable[i + 1 + k];
    if (same) best = {code, length};
  }
  return best;
}

// Calls put(byte) for each byte of the stored form of `text`.
template <typename Put>
constexpr void Pack(const ShortString& text, Put put) {
  for (std::size_t at = 0; at < text.length();) {
    if (const WordMatch word = WordAt(text, at); word.code != 0) {
      put(word.code);
      at += word.length;
      continue;
    }
    if (text[at] != 0 && text[at] <= kLiteral) put(kLiteral);
    put(text[at++]);
  }
}

constexpr std::size_t PackedLength(const ShortString& text) {
  std::size_t n = 0;
  Pack(text, [&n](std::uint8_t) { ++n; });
  return n;
}

// The stored form: its length byte first, then its bytes.
template <std::size_t N>
constexpr std::array<char, N + 1> Packed(const ShortString& text) {
  static_assert(N <= 255, "a stored text is at most 255 bytes");
  std::array<char, N + 1> out{};
  std::size_t n = 0;
  out[n++] = static_cast<char>(N);
  Pack(text, [&](std::uint8_t byte) { out[n++] = static_cast<char>(byte); });
  return out;
}

template <std::size_t N>
struct Utf8Literal {
  char chars[N]{};
  consteval Utf8Literal(const char (&in)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = in[i];
  }
};

template <Utf8Literal L>
inline constexpr std::size_t kPackedLength = []() consteval {
  return PackedLength(operator""_t(L.chars, sizeof(L.chars) - 1));
}();

// Length byte first, then the bytes: no padding, no pointer.
template <Utf8Literal L>
inline constexpr std::array<char, kPackedLength<L> + 1> kStored = []() consteval {
  return Packed<kPackedLength<L>>(operator""_t(L.chars, sizeof(L.chars) - 1));
}();

}  // namespace text_detail

template <text_detail::Utf8Literal L>
consteval StoredText operator""_k() {
  return StoredText(text_detail::kStored<L>.data());
}
