// The programs' stored texts ("…"_k) hold each shared word as one byte: expanded, each is the
// same text as the one built in place ("…"_t), whatever words, word pieces or code bytes it holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/short_string.h"

namespace {

std::string Bytes(const ShortString& text) { return std::string(text.view()); }

TEST(StoredText, ExpandsToTheTextBuiltInPlace) {
  struct Case {
    const char* what;
    StoredText stored;
    ShortString built;
  };
  const Case cases[] = {
      {"words and accents", "Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter."_k,
       "Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter."_t},
      {"a word that is the whole text", " disquette"_k, " disquette"_t},
      {"words at both ends", " fichier de la disquette"_k, " fichier de la disquette"_t},
      {"the start of a word only", " fichie"_k, " fichie"_t},
      {"no word", "OK"_k, "OK"_t},
      {"nothing", ""_k, ""_t},
      {"bytes that are the codes of words and of a kept byte", "\x01\x1E\x1F \x1F fichier\x02"_k,
       "\x01\x1E\x1F \x1F fichier\x02"_t},
      {"box drawing and blanks", "╔═ Installation      ╗"_k, "╔═ Installation      ╗"_t},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bytes(ShortString(c.stored)), Bytes(c.built));
  }
}

TEST(StoredText, SharedWordsTakeOneByteEach) {
  constexpr bool eachWordOneByte = []() consteval {
    for (std::size_t w = 0; w < text_detail::kWordCount; ++w) {
      if (text_detail::PackedLength(text_detail::SharedWord(w)) != 1) return false;
    }
    return true;
  }();
  EXPECT_TRUE(eachWordOneByte);
  EXPECT_EQ(text_detail::kStored<"OK">.size(), 3u);  // the length, then the characters
  // 77 characters, of which a long run of words.
  EXPECT_LT(text_detail::kStored<"Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter.">.size(),
            50u);
}

}  // namespace
