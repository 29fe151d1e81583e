/*
 * Turns a stored text back into a ShortString byte by byte, looking shared-word codes up in the
 * same table that packed them.
 */
#include "platform/short_string.h"

ShortString StoredText::Expand(const char* packed) {
  ShortString text;
  const auto* at = reinterpret_cast<const std::uint8_t*>(packed);
  const std::uint8_t* end = at + 1 + at[0];
  while (++at < end) {
    if (*at == text_detail::kLiteral) {
      text.Append(*++at);
    } else if (*at != 0 && *at < text_detail::kLiteral) {
      const std::uint8_t* word = text_detail::kWordTable.data();
      // Code 1 skips no entry, code 3 skips two.
      for (std::uint8_t skip = *at; --skip != 0;) word += 1 + word[0];
      text.Append(std::string_view(reinterpret_cast<const char*>(word + 1), word[0]));
    } else {
      text.Append(*at);
    }
  }
  return text;
}
