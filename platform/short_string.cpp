/*
 * Unpacks a stored text by copying its characters before setting the length that exposes them.
 */
#include "platform/short_string.h"

#include <cstring>

ShortString StoredText::Expand(const char* lengthAndChars) {
  ShortString text;
  auto length = static_cast<std::uint8_t>(lengthAndChars[0]);
  std::memcpy(text.room(), lengthAndChars + 1, length);
  text.SetLength(length);
  return text;
}
