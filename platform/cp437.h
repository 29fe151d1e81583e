#pragma once
// Code page 437: the PC's character set, as the text screen draws it and as names are stored.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437_table.inc"

namespace platform::cp437 {

// Glyph(code): the UTF-8 form of one cp437 byte, from kGlyphTable (00h is drawn as a blank,
// 01h-1Fh and 7Fh as the PC draws them, not as control characters).

// cp437 bytes to UTF-8 (every byte has a glyph, so this never fails).
std::string ToUtf8(std::string_view cp437);

// UTF-8 to cp437. Returns false when the text is not valid UTF-8 or holds a character that
// code page 437 does not have; `out` then holds what was converted before it.
bool FromUtf8(std::string_view utf8, std::string& out);

// Decodes one UTF-8 character at the front of `utf8` and returns its cp437 code, or -1.
// `used` receives the number of bytes taken (at least 1 when the text is not empty).
int DecodeOne(std::string_view utf8, std::size_t& used);

}  // namespace platform::cp437

