// What is about to be cut, and how many floppies it takes.
#include <cstdint>

#include "common/files/paths.h"
#include "splitter/splitter.h"

namespace splitter {

void Splitter::ShowFileInformation() {
  console.CurrentColor = 0x07;
  console.WriteLineColored("[ Informations sur le fichier ]"_t, 0x3F);
  console.WriteText("Nom        : "_t);
  console.WriteLineColored(files::NamePart(sourcePath), 0x0A);
  console.WriteText("Répertoire : "_t);
  ShortString directory = files::DirectoryPart(sourcePath);
  console.WriteLineColored(directory.empty() ? "(courant)"_t : directory, 0x0A);
  console.WriteText("Taille     : "_t);
  console.WriteNumberColored(sourceSize, 0x0A);
  console.WriteLine(" octets"_t);

  // In 64 bits: a file near 2 GiB plus the installer must not wrap round.
  std::int64_t total = std::int64_t{files.FileSizeOf("install.exe"_t)} + sourceSize + files::InstallScript::kSize;
  if (total < kFloppyCapacity) {
    console.WriteLineColored("Découper un fichier en un fichier est inutile ..."_t, 0x0C);
    SplitterExitBanner(false);
  }
  std::int64_t estimate = total / kFloppyCapacity + 1;
  if (estimate > kMaxFloppies) {
    files.FatalReport("l'estimation du nombre de disquettes"_t, "Plus de 999 disquettes nécessaires"_t);
  }
  script.diskCount = static_cast<std::uint16_t>(estimate);

  console.WriteText("Disquettes nécessaires : "_t);
  console.WriteNumberColored(script.diskCount, 0x0A);
  console.WriteLineColored(" disquettes"_t, 0x0A);
  console.WriteLine(ShortString());
  console.WriteColored("Remarque:"_t, 0x1E);
  console.WriteLine(" Si l'espace disponible sur les différentes disquettes est inférieur à"_t);
  console.WriteLine("          1.44 Mo, plus de disquettes seront requises."_t);
  console.WriteLine(ShortString());
}

}  // namespace splitter
