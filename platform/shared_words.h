#pragma once
// The fragments that the programs' stored texts ("…"_k) share, each kept once: a stored text
// holds one byte for each of them it contains (see StoredText). Chosen for the bytes they save
// over the texts of both programs, the installer's counted twice (it travels on the first
// floppy); a text that contains none of them is stored as it is. At most 30, in UTF-8 as the
// texts are written.
#include <string_view>

namespace text_detail {

inline constexpr std::string_view kSharedWords[] = {
    "nstallation", " fichier ", "épertoire ", " disquette", "e pour quitter", "ation", "incorrect", "e d",
    "install", "nfoncez une touch", "e l", " : ", "destin", "le ", "ur ", "   ", "ichier", " sauvegard",
    " caractères", "réessayer ou echap", "ez ", "tur", "ntr", " avoir plus de ", " script d'i", "- Nouvel essai",
    " du", "e p", "ent", "est",
};

}  // namespace text_detail
