#pragma once
// Code page 437 text to and from the host's UTF-8.
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform::cp437 {

// cp437 bytes to UTF-8 (every byte has a glyph, so this never fails).
std::string ToUtf8(std::string_view cp437);

// UTF-8 to cp437. Returns false when the text is not valid UTF-8 or holds a character that
// code page 437 does not have; `out` then holds what was converted before it.
bool FromUtf8(std::string_view utf8, std::string& out);

}  // namespace platform::cp437
