#pragma once
// The installer's own texts, kept once as cp437 bytes in read-only data. A text built in place
// from a literal costs code at every use; here a use costs a pointer, a length and a call, which
// keeps the installer small enough for the first floppy.
#include <array>
#include <cstddef>
#include <string_view>

#include "common/short_string.h"

namespace installer {

namespace text_detail {

template <std::size_t N>
struct Utf8Literal {
  char chars[N]{};
  consteval Utf8Literal(const char (&in)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = in[i];
  }
};

template <std::size_t N>
struct Cp437Bytes {
  std::array<char, N> chars{};
  std::size_t length = 0;
};

template <Utf8Literal L>
consteval auto ToCp437() {
  const ShortString text = operator""_t(L.chars, sizeof(L.chars) - 1);
  Cp437Bytes<sizeof(L.chars)> out;
  for (std::size_t i = 0; i < text.length(); ++i) out.chars[i] = static_cast<char>(text[i]);
  out.length = text.length();
  return out;
}

template <Utf8Literal L>
inline constexpr auto kCp437 = ToCp437<L>();

}  // namespace text_detail

// "Accès refusé"_k: the cp437 bytes of a text of the system, converted at compile time.
template <text_detail::Utf8Literal L>
consteval std::string_view operator""_k() {
  return {text_detail::kCp437<L>.chars.data(), text_detail::kCp437<L>.length};
}

// The text made from its stored bytes (out of line on purpose).
ShortString Text(std::string_view cp437);

}  // namespace installer
