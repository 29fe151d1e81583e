// The information screen, the choice of the destination directory and the creation of its
// missing levels.
#include "common/files/directory_validation.h"
#include "common/files/paths.h"
#include "installer/installer.h"
#include "installer/names.h"

namespace installer {

namespace {
constexpr std::uint8_t kDoubleLine = 0xCD;  // ═
// The title on the top row over a double line, its underline below it; the information two
// rows further down.
constexpr std::uint8_t kTitleRow = 0;
constexpr std::uint8_t kInformationRow = 4;
}  // namespace

void Installer::ChooseDestination() {
  console.ClearScreen();

  console.CurrentColor = color::kFrame;
  console.FillCharsAt(0, kTitleRow, console::kColumns, kDoubleLine);
  const ShortString title = "╗ Installation "_k + script.installName + " ╔"_k;
  const auto titleColumn = static_cast<std::int8_t>((console::kColumns - title.length()) / 2);
  console.WriteAt(titleColumn, kTitleRow, title);
  ShortString underline = "╚"_k;
  for (std::size_t i = 2; i < title.length(); ++i) underline.Append(kDoubleLine);
  underline += "╝"_k;
  console.WriteAt(titleColumn, kTitleRow + 1, underline);
  console.CurrentColor = color::kNormal;

  console.SetCursorPos(0, kInformationRow);
  console.WriteLineColored("[ Informations sur le fichier à installer ]"_k, color::kHeading);
  console.WriteText("Nom                    : "_k);
  console.WriteLineColored(script.fileName, color::kValue);
  console.WriteText("Taille                 : "_k);
  console.WriteNumberColored(script.fileSize, color::kValue);
  console.WriteLine(" octets"_k);
  console.WriteText("Nombre de disquette    : "_k);
  console.WriteNumberLineColored(script.diskCount, color::kValue);

  if (resume.active) {
    destDir = files.CurrentDirectory();
  } else {
    console.WriteLineColored("Entrez le répertoire destination (tapez entrée pour quitter) :"_k, color::kEmphasis);
    console.FillCharsColored(console::kColumns, ' ', color::kDestinationField);
    console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 1));
    ShortString typed(pc.ReadLine(255));
    files::TrimBlanks(typed);
    if (typed.empty()) InstallerExitBanner();
    if (typed[typed.length() - 1] != '\\') {
      if (typed.length() == ShortString::kMaxLength) files.FatalReport("la capture du répertoire"_k, files::kPathTooLongText);
      typed.Append(std::uint8_t{'\\'});
    }
    destDir = typed;
    const ShortString reason = files::ValidateDirectory(destDir);
    if (!reason.empty()) files.FatalReport("la capture du répertoire"_k, reason);
    console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 2));
    console.FillChars(2 * console::kColumns, ' ');  // the question and the typed line
    console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 2));
  }
  // The slices are read from the floppy drive: rebuilt there, the file would take a floppy's
  // room, and a record there would join a slice onto itself. A floppy reached by another name
  // (a host folder) is one too.
  RefuseFloppy(destDir);
  console.WriteText("Répertoire destination : "_k);
  console.WriteLineColored(destDir, color::kValue);
}

void Installer::EnterDestinationDirectory() {
  if (destDir.empty()) files.FatalReport("lecture du script d'installation"_k, "Répertoire destination abscent"_k);
  if (files.ChangeDirectory(WithoutTrailingBackslash(destDir)) == 0) return;

  if (destDir.Find(':') == ShortString::npos) {
    files.FatalReport("recherche du répertoire destination"_k, "Disque non spécifié"_k);
  }
  // Enter the root, then every level below it relative to the one just entered, so that no
  // directory is ever made outside the path given.
  const std::size_t rootEnd = destDir.Find('\\');
  std::uint8_t result = rootEnd == ShortString::npos ? std::uint8_t{3} : files.ChangeDirectory(destDir.Left(rootEnd + 1));
  if (result != 0) files.FatalReport("l'accès au répertoire destination"_k, files::IoErrorText(result));

  std::size_t end = destDir.length();
  if (destDir[end - 1] == '\\') --end;
  std::size_t from = rootEnd + 1;
  while (from < end) {
    std::size_t next = destDir.view().find('\\', from);
    if (next == std::string_view::npos || next > end) next = end;
    const ShortString level = destDir.Sub(from, next - from);
    from = next + 1;
    // "C:\JEUX\\DOS\" holds an empty level: there is nothing to enter.
    if (level.empty() || level == "."_k) continue;
    // A level holding a colon would name another drive; one made only of dots leads out of the
    // level just entered. Neither is ever created.
    const bool colon = level.Find(':') != ShortString::npos;
    if (!colon && files.ChangeDirectory(level) == 0) continue;
    const bool onlyDots = level.view().find_first_not_of('.') == std::string_view::npos;
    if (colon || onlyDots) files.FatalReport("l'accès au répertoire destination"_k, files::IoErrorText(3));

    result = files.MakeDirectory(level);
    if (result != 0) files.FatalReport("la création du répertoire destination"_k, files::IoErrorText(result));
    const ShortString current = files.CurrentDirectory();
    console.WriteColored("Crée le répertoire '"_k, color::kEmphasis);
    console.WriteColored(level, color::kHighlight);
    console.WriteColored("' dans '"_k, color::kEmphasis);
    console.WriteColored(current, color::kHighlight);
    console.WriteLineColored("'."_k, color::kEmphasis);
    result = files.ChangeDirectory(level);
    if (result != 0) files.FatalReport("l'accès au répertoire destination"_k, files::IoErrorText(result));
  }
}

}  // namespace installer
