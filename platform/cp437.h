#pragma once
// Code page 437: the PC's character set, as the text screen draws it and as names are stored.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cp437_table.inc"

namespace platform::cp437 {

// Glyph(code): the UTF-8 form of one cp437 byte, from kGlyphTable (00h is drawn as a blank,
// 01h-1Fh and 7Fh as the PC draws them, not as control characters).

// Decodes one well-formed UTF-8 sequence at the front of `utf8` (no overlong form, no
// surrogate) and returns its code point, or -1; `used` as below.
std::int32_t DecodeCodePoint(std::string_view utf8, std::size_t& used);

// Decodes one UTF-8 character at the front of `utf8` and returns its cp437 code, or -1.
// `used` receives the number of bytes taken (at least 1 when the text is not empty).
int DecodeOne(std::string_view utf8, std::size_t& used);

}  // namespace platform::cp437

