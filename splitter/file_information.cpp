// What is about to be cut, and how many floppies it takes.
#include <cstdint>

#include "common/files/paths.h"
#include "splitter/splitter.h"

namespace splitter {

// Needs sourcePath and sourceSize set beforehand, and leaves in script.diskCount the estimate that
// FinishScript later compares with the number of floppies really used.
void Splitter::ShowFileInformation() {
  console.CurrentColor = color::kNormal;
  console.WriteLineColored("[ Informations sur le fichier ]"_k, color::kHeading);
  console.WriteText("Nom        : "_k);
  console.WriteLineColored(files::NamePart(sourcePath), color::kValue);
  console.WriteText("Répertoire : "_k);
  ShortString directory = files::DirectoryPart(sourcePath);
  console.WriteLineColored(directory.empty() ? "(courant)"_k : directory, color::kValue);
  console.WriteText("Taille     : "_k);
  console.WriteNumberColored(sourceSize, color::kValue);
  console.WriteLine(" octets"_k);

  // In 64 bits: a file near 2 GiB plus the installer must not wrap round.
  std::int64_t total = std::int64_t{files.FileSizeOf(files::InstallerName())} + sourceSize + files::InstallScript::kSize;
  // The total counts the installer and the script too, since both travel on the first floppy with
  // the data.
  if (total < kFloppyCapacity) {
    console.WriteLineColored("Découper un fichier en un fichier est inutile ..."_k, color::kError);
    SplitterExitBanner(false);
  }
  // Whole capacities plus one: two and a half give 3, and exactly two also give 3. It is only an
  // estimate, as floppies may have less room.
  std::int64_t estimate = total / kFloppyCapacity + 1;
  if (estimate > kMaxFloppies) {
    files.FatalReport("l'estimation du nombre de disquettes"_k, "Plus de 999 disquettes nécessaires"_k);
  }
  // The limit is checked on the 64-bit value first, so narrowing to 16 bits loses nothing.
  script.diskCount = static_cast<std::uint16_t>(estimate);

  console.WriteText("Disquettes nécessaires : "_k);
  console.WriteNumberColored(script.diskCount, color::kValue);
  console.WriteLineColored(" disquettes"_k, color::kValue);
  console.WriteLine(ShortString());
  console.WriteColored("Remarque:"_k, color::kNoteLabel);
  console.WriteLine(" Si l'espace disponible sur les différentes disquettes est inférieur à"_k);
  console.WriteLine("          1.44 Mo, plus de disquettes seront requises."_k);
  console.WriteLine(ShortString());
}

}  // namespace splitter
