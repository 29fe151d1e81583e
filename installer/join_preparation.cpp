// Getting the destination file ready (continued, replaced or created), the copy buffer, and the
// total progress line.
#include "installer/installer.h"

namespace installer {

namespace {
constexpr std::uint32_t kLargestBuffer = 65535;
constexpr std::uint32_t kSmallestBuffer = 2048;
// The join's screen from the total line down: the slice line two rows below it, and two rows
// further the prompts, which take two rows.
constexpr std::uint8_t kSliceRowsBelowTotal = 2;
constexpr std::uint8_t kMessageRowsBelowSlice = 2;
constexpr std::uint8_t kLastTotalRow = console::kLastRow - 6;
}  // namespace

void Installer::PrepareJoin() {
  console.WriteLineColored("[ Installation ]"_k, color::kHeading);
  console.HideCursor();
  // Before anything is deleted or created.
  CheckFileSize();
  // A file of the set's name in the destination may be a floppy's image: it is never replaced.
  RefuseFloppy(script.fileName);
  const std::uint32_t freeMemory = pc.FreeMemory();
  const std::uint32_t bufferSize = freeMemory < kLargestBuffer ? freeMemory : kLargestBuffer;
  if (bufferSize >= kSmallestBuffer) copyBuffer = pc.AllocateCopyBuffer(static_cast<std::uint16_t>(bufferSize));
  if (!copyBuffer.allocated()) {
    files.FatalReport("l'allocation du tampon mémoire de copie"_k,
                      "Mémoire insuffisante : "_k + ShortString::Number(static_cast<std::int32_t>(freeMemory)) +
                          " octets libre contre les "_k + "2048"_k + " nécessaires"_k);
  }

  if (resume.active) {
    TryResume();
    if (!resume.active) {
      console.WriteLineColored("Recommence l'installation au point de départ."_k, color::kRestart);
      // A file that already has its full size may be complete: it is never deleted for a record,
      // and the question below asks what to do with it.
      std::int32_t size = -1;
      if (targetFile.isOpen()) {
        size = files.FileSize(targetFile);
        files.Close(targetFile);
      }
      if (size != script.fileSize && files.FileExists(script.fileName)) {
        console.WriteText("Efface le fichier installé partiellement : "_k);
        if (targetFile.isOpen()) files.Close(targetFile);
        EraseNamed(script.fileName);
        console.WriteLineColored("supprimé"_k, color::kValue);
      }
    }
  }
  // Data that would make the join run without end are refused before a file is created.
  CheckDiskCount(resume.active ? join.diskIndex : std::uint16_t{0});
  if (!resume.active) {
    PrepareTargetFile();
    join.diskIndex = 0;
  }

  // Room at the bottom: the total line, the slice line and two message rows must fit.
  const std::uint8_t row = console.cursorRow();
  if (row > kLastTotalRow) {
    console.SetCursorRow(console::kLastRow);
    for (int i = 0; i < row - (kLastTotalRow - 1); ++i) console.NewLine();
    console.SetCursorRow(kLastTotalRow);
  }

  join.remainingBytes = resume.active ? script.fileSize - resume.record.targetOffset : script.fileSize;

  console.WriteText("Avancement total : "_k);
  joinScreen.total.Begin(console, "???"_k, false);
  joinScreen.total.Show(script.fileSize - join.remainingBytes, script.fileSize);
  joinScreen.sliceRow = static_cast<std::uint8_t>(joinScreen.total.row() + kSliceRowsBelowTotal);
  joinScreen.messageRow = static_cast<std::uint8_t>(joinScreen.sliceRow + kMessageRowsBelowSlice);
}

void Installer::CheckDiskCount(std::uint16_t firstDisk) {
  if (script.diskCount == 0 || script.diskCount <= firstDisk) {
    files.FatalReport("la préparation de l'installation"_k, "Nombre de disquettes incorrect"_k);
  }
}

// A negative size describes no file; the progress and the remaining bytes are counted from it.
void Installer::CheckFileSize() {
  if (script.fileSize < 0) {
    files.FatalReport("la préparation de l'installation"_k, "Taille du fichier incorrecte"_k);
  }
}

void Installer::PrepareTargetFile() {
  if (files.FileExists(script.fileName)) {
    ShortString name = script.fileName;
    files.OpenExisting(targetFile, platform::kReadOnly, name, ShortString());
    // Under its long name when the 8.3 name reaches a file that has one: the name the user knows.
    ShortString existing = pc.dos().ShownLongName(script.fileName.view());
    if (existing.empty()) existing = script.fileName;
    const std::uint8_t firstRow = console.cursorRow();
    console.WriteLineColored("Le fichier '"_k + existing + "' existe déjà dans le répertoire destination."_k,
                             color::kAlert);
    console.NormalCursor();
    if (files.FileSize(targetFile) == script.fileSize) {
      console.WriteLine("Sa taille est identique à celle du fichier devant être installé. Enfoncez une"_k);
      console.WriteText("touche pour quitter ou la touche 'R' pour le remplacer."_k);
      if (console::UpperKey(console.ReadKey()) != 'R') {
        console.ClearScreen();
        InstallerExitBanner();
      }
    } else {
      console.WriteLine("Il se peut qu'il provienne d'une installation échouée car sa taille est"_k);
      console.WriteText("différente. Enfoncez une touche pour le remplacer ou echape pour quitter."_k);
      if (console.ReadKey() == console::key::kEscape) {
        console.ClearScreen();
        InstallerExitBanner();
      }
    }
    files.Close(targetFile);
    console.HideCursor();
    // The question's rows, however many a long name took, are blanked.
    const std::uint8_t lastRow = console.cursorRow();
    console.SetCursorPos(0, firstRow);
    for (std::uint8_t row = firstRow; row <= lastRow; ++row) console.FillChars(console::kColumns, ' ');
    console.SetCursorRow(firstRow);
    console.WriteColored("Remplace le fichier '"_k, color::kEmphasis);
  } else {
    console.WriteColored("Crée le fichier '"_k, color::kEmphasis);
  }
  console.WriteColored(script.fileName, color::kHighlight);
  console.WriteColored("' : "_k, color::kEmphasis);
  files.CheckIoInline(files.CreateForWriting(targetFile, script.fileName), files::FileName(script.fileName),
                      "création du fichier destination"_k);
  console.WriteLine("OK"_k);
  console.WriteLine(ShortString());
}

}  // namespace installer
