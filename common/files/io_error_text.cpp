// The French wording of the I/O results that the programs can meet.
#include <array>

#include "common/files/files.h"

namespace files {
namespace {

struct IoErrorEntry {
  std::uint8_t code;
  ShortString text;
};

constexpr std::array kIoErrorTexts = {
    IoErrorEntry{0, "Aucune erreur !"_t},
    IoErrorEntry{platform::kFileNotFound, "Fichier introuvable"_t},
    IoErrorEntry{platform::kPathNotFound, "Chemin ou partie du chemin introuvable"_t},
    IoErrorEntry{kAccessDenied, "Accès refusé (protection contre écriture, par exemple)"_t},
    IoErrorEntry{platform::kNotEnoughMemory, "Mémoire insuffisante (pour charger le fichier en mémoire)"_t},
    IoErrorEntry{platform::kInvalidDrive, "L'unité de disque indiquée est incorrecte"_t},
    IoErrorEntry{platform::kCurrentDirectory, "Suppression du répertoire courant interdite"_t},
    IoErrorEntry{platform::kNoMoreFiles, "Plus de fichier (Recherche terminée)"_t},
    IoErrorEntry{kReadPastEnd, "Lecture dans un fichier hors de ses limites"_t},
    IoErrorEntry{platform::kFileInUse, "Fichier déjà ouvert (par une application Windows ?)"_t},
    IoErrorEntry{platform::kDriveNotReady, "Unité de disque non prête ou occupée (aucun CD-Rom dans le lecteur?)"_t},
    IoErrorEntry{platform::kWriteFault, "Erreur d'écriture (support physique endomagé)"_t},
    IoErrorEntry{platform::kReadFault, "Erreur de lecture (support physique endomagé)"_t},
    IoErrorEntry{platform::kDriveBusy, "Lecteur (de disquette) occupé ou inaccessible"_t},
};

// The table above lives only at compile time; the program carries each entry as its code, then
// the text's stored form (a length byte and the packed bytes, see StoredText), so the installer
// does not pay a full text room per entry.
constexpr std::size_t kPackedSize = [] {
  std::size_t size = 0;
  for (const auto& entry : kIoErrorTexts) size += 2 + text_detail::PackedLength(entry.text);
  return size;
}();

constexpr std::array<std::uint8_t, kPackedSize> kPackedTexts = [] {
  std::array<std::uint8_t, kPackedSize> packed{};
  std::size_t at = 0;
  for (const auto& entry : kIoErrorTexts) {
    packed[at++] = entry.code;
    packed[at++] = static_cast<std::uint8_t>(text_detail::PackedLength(entry.text));
    text_detail::Pack(entry.text, [&](std::uint8_t byte) { packed[at++] = byte; });
  }
  return packed;
}();

}  // namespace

ShortString IoErrorText(std::uint8_t code) {
  for (std::size_t at = 0; at < kPackedSize; at += 2 + kPackedTexts[at + 1]) {
    if (kPackedTexts[at] != code) continue;
    return StoredText::Expand(reinterpret_cast<const char*>(kPackedTexts.data() + at + 1));
  }
  ShortString text = "Erreur inconnue (="_k;
  text += ShortString::Number(code);
  text += ")"_k;
  return text;
}

}  // namespace files
