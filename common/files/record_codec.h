#pragma once
// The one codec of the programs' fixed-size records (install.tdx, crash.crh): fields laid one
// after the other without gaps, numbers little-endian, texts as a length byte and a room of
// characters padded with 00. A record's layout is a chain of constexpr fields, so its offsets
// and size are checked at compile time.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/short_string.h"

namespace files::record {

// `size` bytes at `offset`; the next field of the chain starts at end().
struct Field {
  std::size_t offset;
  std::size_t size;
  constexpr std::size_t end() const { return offset + size; }
};
constexpr Field First(std::size_t size) { return Field{0, size}; }
constexpr Field After(Field previous, std::size_t size) { return Field{previous.end(), size}; }

// A text of at most `room` characters: a length byte, then the room.
struct TextField {
  Field length;
  Field chars;
  constexpr std::size_t end() const { return chars.end(); }
};
constexpr TextField TextAfter(Field previous, std::size_t room) {
  return TextField{After(previous, 1), After(After(previous, 1), room)};
}
constexpr TextField TextAfter(TextField previous, std::size_t room) {
  return TextAfter(previous.chars, room);
}
constexpr Field After(TextField previous, std::size_t size) { return After(previous.chars, size); }

template <std::size_t N>
using Bytes = std::array<std::uint8_t, N>;

template <std::size_t N, std::size_t M>
void PutBytes(Bytes<N>& out, Field field, const std::array<std::uint8_t, M>& value) {
  static_assert(M <= N);
  for (std::size_t i = 0; i < field.size && i < M; ++i) out[field.offset + i] = value[i];
}

template <std::size_t N, std::size_t M>
void GetBytes(const Bytes<N>& in, Field field, std::array<std::uint8_t, M>& value) {
  static_assert(M <= N);
  for (std::size_t i = 0; i < field.size && i < M; ++i) value[i] = in[field.offset + i];
}

// Numbers of 1 to 4 bytes, little-endian; a signed value goes as its two's complement.
template <std::size_t N>
void PutNumber(Bytes<N>& out, Field field, std::uint32_t value) {
  for (std::size_t i = 0; i < field.size; ++i) out[field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <std::size_t N>
std::uint32_t GetNumber(const Bytes<N>& in, Field field) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < field.size; ++i) value |= static_cast<std::uint32_t>(in[field.offset + i]) << (8 * i);
  return value;
}

// A text beyond its room is cut to the room.
template <std::size_t N>
void PutText(Bytes<N>& out, TextField field, const ShortString& text) {
  const std::size_t n = text.length() < field.chars.size ? text.length() : field.chars.size;
  out[field.length.offset] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) out[field.chars.offset + i] = text[i];
}

// A hand-made length byte beyond the room is cut to the room: no text is read past its field.
template <std::size_t N>
ShortString GetText(const Bytes<N>& in, TextField field) {
  const std::size_t n = in[field.length.offset] < field.chars.size ? in[field.length.offset] : field.chars.size;
  ShortString text;
  for (std::size_t i = 0; i < n; ++i) text.Append(in[field.chars.offset + i]);
  return text;
}

}  // namespace files::record
