// The backup record "crash.crh": reading it, looking for it in the destination directory, and
// reopening the destination file it describes.
#include "installer/installer.h"
#include "installer/names.h"

namespace installer {

void Installer::LoadBackup() {
  console.WriteText("Lit le fichier de sauvegarde de l'installation : "_k);
  ShortString name = BackupName();
  if (files.OpenExisting(sliceFile, platform::kReadOnly, name, "crh"_k) != 0) {
    resume.active = false;
    return;
  }
  if (files.FileSize(sliceFile) != static_cast<std::int32_t>(InstallBackup::kSize)) {
    files.Close(sliceFile);
    console.WriteLineColored("Taille incorrecte"_k, color::kError);
    resume.active = false;
    return;
  }
  std::array<std::uint8_t, InstallBackup::kSize> bytes{};
  std::uint16_t done = 0;
  files.Checked(files.BlockRead(sliceFile, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done));
  files.Close(sliceFile);
  resume.record = InstallBackup::Parse(bytes);

  ShortString fault;
  if (resume.record.signature != files::kSignature) {
    fault = "Signature incorrecte"_k;
  } else if (resume.record.version != files::kVersion) {
    fault = "Version incorrecte"_k;
  } else if (!IsBareFileName(resume.record.fileName)) {
    // The record names the file to write in the destination: only a bare name is taken. (The
    // script's wording would not fit on the row after the label.)
    fault = "Nom du fichier incorrect"_k;
  }
  if (!fault.empty()) {
    console.WriteLineColored(fault, color::kError);
    resume.active = false;
    return;
  }

  script.fileName = resume.record.fileName;
  script.fileSize = resume.record.fileSize;
  script.diskCount = resume.record.diskCount;
  script.installName = resume.record.installName;
  // The record's folder is where the installation stood when it stopped; the folder may have
  // been renamed since. The run goes on in the one entered, and shows and records that one.
  console.WriteLineColored("OK"_k, color::kDone);
}

void Installer::SearchBackup() {
  resume.active = false;
  console.WriteText("Cherche une sauvegarde d'installation échouée ... "_k);
  if (files.FileExists(BackupName())) {
    resume.active = true;
    console.WriteLineColored("trouvée !"_k, color::kNotice);
    LoadBackup();
  } else {
    console.WriteLineColored("aucune"_k, color::kValue);
  }
  console.WriteLine(ShortString());
}

void Installer::TryResume() {
  console.WriteText("Tente de continuer l'installation stoppée : "_k);
  if (!files.FileExists(script.fileName)) {
    console.WriteLineColored("Fichier '"_k + script.fileName + "' introuvable"_k, color::kError);
    resume.active = false;
    return;
  }
  ShortString name = script.fileName;
  files.OpenExisting(targetFile, platform::kReadWrite, name, ShortString());
  // A record whose offset lies outside the whole file cannot describe a part of it; it is
  // treated like a file of another length, so no later sum of sizes can overflow.
  const std::int32_t size = files.FileSize(targetFile);
  const std::int32_t point = resume.record.targetOffset;
  if ((size != point && size != script.fileSize) || point < 0 || point > script.fileSize) {
    console.WriteLineColored("Taille incorrecte"_k, color::kError);
    resume.active = false;
    return;
  }
  // The whole file is there already: the run that completed it stopped, or was killed, before
  // its check was done. Nothing is appended; the join only reaches the end of the last slice, so
  // that the last floppy's sums check the file before the record goes.
  if (size == script.fileSize) {
    resume.record.targetOffset = size;
    resume.record.diskIndex = static_cast<std::uint16_t>(script.diskCount - 1);
  }
  files.Seek(targetFile, resume.record.targetOffset);
  join.diskIndex = resume.record.diskIndex;
  console.SetCursorColumn(0);
  console.FillChars(console::kColumns, ' ');
  console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 1));
}

}  // namespace installer
