// The dialog that ends a stopped join: save the state for later (the record and a copy of the
// installer in the destination directory), or give up and remove what was rebuilt so far.
#include "installer/installer.h"

namespace installer {

void Installer::OfferResumeLater(const StopAt& stop) {
  console.ClearScreen();
  console.NormalCursor();
  console.WriteText("Voulez-vous reprendre l'installation plus tard (O/N) ? "_k);
  // Only O saves; N, Escape, Enter and every other key give up: the floppies can rebuild what
  // is deleted. A file that may be complete never reaches this question.
  const bool later = console::UpperKey(console.ReadKey()) == console::key::kYes;
  if (later) {
    console.WriteLineColored("OUI !"_k, color::kAnswerYes);
  } else {
    console.WriteLineColored("non"_k, color::kAnswerNo);
  }

  if (later) {
    // Asked again after Escape at the prompt for the installer's floppy: the record is complete
    // and the destination file closed, so there is nothing left to save.
    if (!resume.recordWritten) SaveForLater(stop);
    return;
  }

  if (stop.sliceOpen && sliceFile.isOpen()) files.Close(sliceFile);
  if (files.FileExists(script.fileName)) {
    console.WriteText("Efface le fichier copié partiellement : "_k);
    files.LetGo(targetFile);
    EraseNamed(script.fileName);
    console.WriteLineColored("supprimé"_k, color::kValue);
  }
  if (files.FileExists(BackupName())) {
    console.WriteText("Efface la sauvegarde de l'installation échouée : "_k);
    EraseNamed(BackupName());
    console.WriteLineColored("supprimée"_k, color::kValue);
  }
  console.WriteLine(ShortString());
}

// The record, a copy of the installer beside it, and how to go on.
void Installer::SaveForLater(const StopAt& stop) {
  WriteBackupRecord(stop);

  const bool ours = FetchInstallerFile();
  console.WriteLine(ShortString());

  const std::uint8_t rows = ours ? 3 : 4;
  console.FillCharsColored(3 * console::kColumns, ' ', color::kResumeBox);
  if (!ours) console.FillCharsColored(console::kColumns, ' ', color::kResumeBox);
  console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - rows));
  console.WriteLineColored("Pour reprendre l'installation, entrez dans le répertoire :"_k, color::kResumeBox);
  console.WriteColored(destDir, color::kResumeBoxPath);
  console.FillCharsColored(static_cast<std::uint8_t>(console::kColumns - console.cursorColumn()), ' ', color::kResumeBoxPath);
  console.WriteLineColored("Et lancez 'install.exe'."_k, color::kResumeBox);
  // The record is found in the current directory: the installer of floppy 1 started from there
  // goes on as well as its copy would.
  if (!ours) {
    console.WriteLineColored("Celui de la disquette n°1 : l'install.exe du répertoire est un autre programme."_k,
                             color::kResumeBox);
  }
  console.WriteLine(ShortString());
}

// "crash.crh" for the stop: the destination file is cut to the point and closed first.
void Installer::WriteBackupRecord(const StopAt& stop) {
  console.WriteText("Crée le fichier de sauvegarde de l'installation : "_k);
  InstallBackup& record = resume.record;
  record.signature = files::kSignature;
  record.version = files::kVersion;
  record.fileName = script.fileName;
  record.installName = script.installName;
  record.diskCount = script.diskCount;
  record.fileSize = script.fileSize;
  record.diskIndex = join.diskIndex;
  // A resumed run stopped before its first slice was opened has not moved from the point the
  // old record names inside that slice: the record keeps it, or that part would come twice.
  const bool keepSlicePoint = !stop.sliceOpen && resume.active;
  if (!keepSlicePoint) {
    record.sliceOpen = stop.sliceOpen ? 1 : 0;
    record.sliceOffset = stop.sliceOpen ? stop.point.sourceOffset : 0;
  }
  std::uint8_t kept = 0;
  if (stop.sliceOpen && stop.point.targetLength >= 0) {
    // Stopped in a retry prompt: whatever part of the failed block reached the file goes, so
    // that the file ends exactly where the slice offset says.
    files.Seek(targetFile, stop.point.targetLength);
    kept = files.Cut(targetFile);
  }
  record.targetOffset = files.FileSize(targetFile);
  record.destDir = destDir;
  // The record must never name bytes that are not on the disk yet: the data go down first. A
  // disk that takes them no more (failing, full again) gets no record, and says why.
  if (kept == 0) kept = files.Commit(targetFile);
  files.CheckIoInline(kept, files::FileName(script.fileName), "création de la sauvegarde d'installation"_k);
  files.Close(targetFile);

  // The record takes over the slice's file variable; the slice is only read, so letting go of
  // it first loses nothing.
  if (sliceFile.isOpen()) files.Close(sliceFile);
  files.CheckIoInline(files.CreateForWriting(sliceFile, BackupName()), files::FileName(BackupName()),
                      "création de la sauvegarde d'installation"_k);
  auto bytes = record.Serialize();
  std::uint16_t done = 0;
  files.Checked(files.BlockWrite(sliceFile, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done));
  CommitChecked(sliceFile);
  files.Close(sliceFile);
  resume.recordWritten = true;
  console.WriteLineColored("OK"_k, color::kDone);
}

// The installer's own file lies in the start-up directory; when that is the floppy drive, the
// floppy in it may be another one of the set. The splitter puts the installer on the first
// floppy only, so that is the one asked for. An "install.exe" already in the destination is
// never replaced (it may be a program of the user's): false when it is not the running
// installer's file, or that file cannot be reached to tell.
bool Installer::FetchInstallerFile() {
  const ShortString source = startDirectory + files::InstallerName();
  if (files.FileExists(files::InstallerName())) {
    return resume.startedInDestination || SameFiles(source, files::InstallerName());
  }
  if (!files.FileExists(source)) AskForFloppyHolding(1, source);
  console.WriteText("Copie le programme d'installation : "_k);
  // Made under another name and renamed once complete: an "install.exe" is never one cut short
  // by a full disk, a stop or a kill. A leftover of a killed copy goes first.
  EraseIfThere(InstallerCopyName());
  leftovers.installerCopy = true;
  transfer::CopyVariant variant;
  variant.prompts = transfer::PromptStyle::kInstaller;
  variant.quitKeys = transfer::QuitKeys::kIgnored;
  variant.buffer = copyBuffer;
  variant.context = this;
  variant.checkIo = [](void* self, std::uint8_t result, const files::Action& action, const files::FileName& name) {
    static_cast<Installer*>(self)->files.CheckIoInline(result, name, action);
  };
  variant.exitBanner = [](void* self, bool) { static_cast<Installer*>(self)->InstallerExitBanner(); };
  transfer::CopyWithProgress(files, variant, source, InstallerCopyName());
  EraseIfThere(files::InstallerName());
  files.CheckIoInline(files.Rename(InstallerCopyName(), files::InstallerName()), files::FileName(files::InstallerName()),
                      "création du fichier destination"_k);
  leftovers.installerCopy = false;
  return true;
}

// Byte for byte, a small block at a time (the copy buffer is the host's memory).
bool Installer::SameFiles(const ShortString& first, const ShortString& second) {
  platform::Dos& dos = pc.dos();
  platform::Handle both[2] = {platform::kNoHandle, platform::kNoHandle};
  bool same = dos.Open(first.view(), platform::kReadOnly, both[0]) == 0 &&
              dos.Open(second.view(), platform::kReadOnly, both[1]) == 0;
  for (std::uint16_t done[2] = {1, 1}; same && done[0] != 0;) {
    std::uint8_t blocks[2][256];
    same = dos.Read(both[0], blocks[0], 256, done[0]) == 0 && dos.Read(both[1], blocks[1], 256, done[1]) == 0 &&
           done[0] == done[1] && __builtin_memcmp(blocks[0], blocks[1], done[0]) == 0;
  }
  for (platform::Handle handle : both) {
    if (handle != platform::kNoHandle) dos.Close(handle);
  }
  return same;
}

// A name that is not there is no failure.
void Installer::EraseIfThere(const ShortString& name) { pc.dos().Delete(name.view()); }

void Installer::CommitChecked(files::File& file) { files.Checked(files.Commit(file)); }

void Installer::EraseNamed(const ShortString& name) {
  files::File file;
  file.name = name;
  files.Erase(file);
}

}  // namespace installer
