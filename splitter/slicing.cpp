// The slicing run: the installation name, the confirmation, then one floppy after another.
#include <algorithm>
#include <cstdint>

#include "common/files/paths.h"
#include "splitter/splitter.h"

namespace splitter {

namespace {

ShortString WithClosingBackslash(ShortString directory) {
  if (directory.empty() || directory[directory.length() - 1] != '\\') directory.Append(std::uint8_t{'\\'});
  return directory;
}

// The directory to make current so that the slices lie next to the file to cut. A file in a
// root (C:\ARCHIVE.ZIP, \ARCHIVE.ZIP) names the root, not the drive's own current directory.
ShortString SourceDirectory(const ShortString& sourcePath) {
  ShortString directory = files::DirectoryPart(sourcePath);
  bool driveOnly = directory.empty() || (directory.length() == 2 && directory[1] == ':');
  if (driveOnly && directory.length() < sourcePath.length() && sourcePath[directory.length()] == '\\') {
    directory.Append(std::uint8_t{'\\'});
  }
  return directory;
}

}  // namespace

void Splitter::RunSlicing() {
  ConfirmRun();
  FillFloppies();
  files.Close(sourceFile);
  FinishScript();
  SplitterExitBanner(false);
}

void Splitter::ConfirmRun() {
  console.WriteLineColored("Entrez le nom de l'installation (tapez echape pour quitter) :"_k, 0x0F);
  console.WriteText("Installation "_k);
  ShortString installName;
  if (!console.EditLine(installName, 62, 0x2F, 0x1E)) SplitterExitBanner(true);
  files::TrimBlanks(installName);
  script.installName = installName;

  startDirectory = WithClosingBackslash(files.CurrentDirectory());
  ShortString directory = SourceDirectory(sourcePath);
  if (!directory.empty()) files.Checked(files.ChangeDirectory(directory));
  sliceDirectory = WithClosingBackslash(files.CurrentDirectory());

  console.WriteLine(ShortString());
  console.WriteLine(ShortString());
  console.WriteLineColored("Tapez echape pour quitter ou une autre touche pour confirmer."_k, 0x0D);
  console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 2));
  console.WriteColored("Ces informations sont-elles exactes ? "_k, 0x0F);
  std::uint8_t key = console.ReadKey();
  console.SetCursorColumn(0);
  console.FillChars(160, ' ');
  console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 2));
  if (key == console::key::kEscape) SplitterExitBanner(false);

  console.HideCursor();
  console.WriteLineColored("[ Découpe des fichiers sur le disque dur ]"_k, 0x3F);
  script.signature = files::kSignature;
  script.version = files::kVersion;
  script.fileName = files::NamePart(sourcePath).Left(files::InstallScript::kFileNameRoom);
  script.fileSize = sourceSize;
  files::WriteInstallScript(files, script);
  remainingBytes = sourceSize;
  diskIndex = 0;
}

void Splitter::FillFloppies() {
  do {
    // Three digits name at most 999 floppies: stop rather than misname a slice.
    if (diskIndex >= kMaxFloppies) {
      files.FatalReport("la découpe du fichier"_k, "Plus de 999 disquettes nécessaires"_k);
    }
    AskForFloppy("Veuillez insérer la disquette n°"_k, diskIndex + 1);

    bool first = diskIndex == 0;
    std::int32_t limit = first ? kFirstFloppyMinFree : kOtherFloppyMinFree;
    ShortString limitText = first ? "La première disquette doit avoir au moins "_k : "La disquette doit avoir au moins "_k;
    while (pc.dos().FreeSpace('A') < limit) {
      console.WriteText(limitText);
      console.WriteNumberColored(limit, 0x0E);
      console.WriteText(" octets libres."_k);
      std::uint8_t key = console.ReadKey();
      EraseCurrentLine();
      if (key == console::key::kEscape) SplitterExitBanner(false);
    }
    ErasePreviousLine();

    if (first) PrepareFirstFloppy();

    // A drive that cannot be queried any more (-1) gives no room rather than a negative slice.
    sliceSize = std::max(0, std::min(pc.dos().FreeSpace('A'), remainingBytes));
    ShortString sliceName = files::StripExtension(files::NamePart(sourcePath));
    sliceName.Append(std::uint8_t{'.'});
    sliceName += files::SliceCounter(diskIndex);
    slicePath = sliceDirectory + sliceName;

    console.WriteText("Crée le fichier '"_k);
    console.WriteColored(sliceName, 0x0A);
    console.WriteText("' : "_k);

    files::File slice;
    files.CheckIo(files.CreateForWriting(slice, slicePath), "création d'une tranche"_k, files::FileName(slicePath));
    // On the hard disk a failure is not retried: it is an immediate stop.
    transfer::Policy cut;
    cut.failures = transfer::Failures::kImmediateStop;
    transfer::Run run{sourceFile, slice};
    run.sourceStart = sourceSize - remainingBytes;
    run.length = sliceSize;
    run.buffer = copyBuffer.data();
    run.bufferSize = copyBufferSize;
    transfer::MoveBlocks(files, cut, run);
    files.Close(slice);

    ShortString floppyPath = "A:\\"_k;
    floppyPath += sliceName;
    Copy(slicePath, floppyPath);

    ShortString reopened = slicePath;
    files.CheckIo(files.OpenExisting(slice, platform::kReadOnly, reopened, ShortString()),
                  "ouverture du fichier à supprimer"_k, files::FileName(slicePath));
    files.Close(slice);
    files.Erase(slice);

    ++diskIndex;
    remainingBytes -= sliceSize;
  } while (remainingBytes != 0);
}

}  // namespace splitter
