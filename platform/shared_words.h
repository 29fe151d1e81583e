#pragma once
// The fragments that the programs' stored texts ("…"_k) share, each kept once: a stored text
// holds one byte for each of them it contains (see StoredText). Chosen for the bytes they save
// over the texts of both programs; a text that contains none of them is stored as it is.
// At most 30, in UTF-8 as the texts are written.
#include <string_view>

namespace text_detail {

inline constexpr std::string_view kSharedWords[] = {
    " fichier", "nstallation", " disquette", "épertoire ", "e pour quitter", " incorrect", "ation", "e d",
    "install", "nfoncez une touch", "e l", " : ", "     ", "est", "le ", " script d'i", "ur ", " sauvegard",
    "ez ", "er ", " caractères", " découp", " avoir plus de ", "ntr", " du", "Tronsek", "tur", " nécessaires",
    " de", " co",
};

}  // namespace text_detail
