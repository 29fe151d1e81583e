// The slicing run: the installation name, the confirmation, then one floppy after another.
#include <algorithm>
#include <cstdint>

#include "common/files/paths.h"
#include "platform/crc32c.h"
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

// `name` beside the file to cut, spelled so that it works from the current directory before the
// run makes the file's directory current.
ShortString BesideSource(const ShortString& sourcePath, const ShortString& name) {
  ShortString directory = SourceDirectory(sourcePath);
  if (!directory.empty() && directory[directory.length() - 1] != '\\' && directory[directory.length() - 1] != ':') {
    directory.Append(std::uint8_t{'\\'});
  }
  return directory + name;
}

bool Fits(const ShortString& a, const ShortString& b) { return a.length() + b.length() <= ShortString::kMaxLength; }

}  // namespace

void Splitter::ConfirmRun() {
  RefuseNamesInUse();
  console.WriteLineColored("Entrez le nom de l'installation (tapez echape pour quitter) :"_k, color::kEmphasis);
  console.WriteText("Installation "_k);
  ShortString installName;
  if (!console.EditLine(installName, 62, color::kEditText, color::kEditField)) SplitterExitBanner(true);
  files::TrimBlanks(installName);
  script.installName = installName;

  ShortString current = files.CurrentDirectory();
  ShortString directory = SourceDirectory(sourcePath);
  if (!Fits(current, "\\install.exe"_k)) files.FatalReport("préparation de la découpe"_k, files::kPathTooLongText);
  startDirectory = WithClosingBackslash(current);
  if (!directory.empty()) files.Checked(files.ChangeDirectory(directory));
  current = files.CurrentDirectory();
  // Every slice and the script are named from this directory: none may be made under a cut name.
  ShortString longestSlice = files::StripExtension(files::NamePart(sourcePath)) + ".000"_k;
  if (!Fits(current, "\\"_k + longestSlice) || !Fits(current, "\\install.tdx"_k)) {
    files.FatalReport("préparation de la découpe"_k, files::kPathTooLongText);
  }
  slicing.sliceDirectory = WithClosingBackslash(current);
  const ShortString scriptPath = slicing.sliceDirectory + files::ScriptName();

  console.WriteLine(ShortString());
  console.WriteLine(ShortString());
  console.WriteLineColored("Tapez echape pour quitter ou une autre touche pour confirmer."_k, color::kHint);
  console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 2));
  console.WriteColored("Ces informations sont-elles exactes ? "_k, color::kEmphasis);
  std::uint8_t key = console.ReadKey();
  console.SetCursorColumn(0);
  console.FillChars(2 * console::kColumns, ' ');  // the question and the hint below it
  console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 2));
  if (key == console::key::kEscape) SplitterExitBanner(false);

  console.HideCursor();
  console.WriteLineColored("[ Découpe des fichiers sur le disque dur ]"_k, color::kHeading);
  script.signature = files::kSignature;
  script.version = files::kVersion;
  script.fileName = files::NamePart(sourcePath).Left(files::InstallScript::kFileNameRoom);
  script.fileSize = sourceSize;
  std::uint8_t created = files::WriteInstallScript(files, script, files::ScriptCreation::kNew);
  if (created == files::kFileExists && IsOurScript(scriptPath)) {
    pc.dos().Delete(scriptPath.view());
    created = files::WriteInstallScript(files, script, files::ScriptCreation::kNew);
  }
  if (created == files::kFileExists) NameInUse(scriptPath);
  files.CheckIo(created, "création du script d'installation"_k, files::FileName(scriptPath));
  leftovers.script = scriptPath;
  slicing.remainingBytes = sourceSize;
  slicing.diskIndex = 0;
}

void Splitter::FillFloppies() {
  do {
    // Three digits name at most 999 floppies: stop rather than misname a slice.
    if (slicing.diskIndex >= kMaxFloppies) {
      files.FatalReport("la découpe du fichier"_k, "Plus de 999 disquettes nécessaires"_k);
    }
    AskForFloppy("Veuillez insérer la disquette n°"_k, slicing.diskIndex + 1);
    CheckSourceUnchanged();

    bool first = slicing.diskIndex == 0;
    std::int32_t limit = first ? kFirstFloppyMinFree : kOtherFloppyMinFree;
    ShortString limitText = first ? "La première disquette doit avoir au moins "_k : "La disquette doit avoir au moins "_k;
    while (pc.dos().FreeSpace('A') < limit) {
      console.WriteText(limitText);
      console.WriteNumberColored(limit, color::kHighlight);
      console.WriteText(" octets libres."_k);
      std::uint8_t key = console.ReadKey();
      EraseCurrentLine();
      if (key == console::key::kEscape) SplitterExitBanner(false);
    }
    ErasePreviousLine();

    if (first) PrepareFirstFloppy();

    // A drive that cannot be queried any more (-1) gives no room rather than a negative slice.
    slicing.sliceSize = std::max(0, std::min(pc.dos().FreeSpace('A'), slicing.remainingBytes));
    ShortString sliceName = files::StripExtension(files::NamePart(sourcePath));
    sliceName.Append(std::uint8_t{'.'});
    sliceName += files::SliceCounter(slicing.diskIndex);
    slicing.slicePath = slicing.sliceDirectory + sliceName;

    console.WriteText("Crée le fichier '"_k);
    console.WriteColored(sliceName, color::kValue);
    console.WriteText("' : "_k);

    files::File slice;
    std::uint8_t created = files.CreateNew(slice, slicing.slicePath);
    if (created == files::kFileExists) NameInUse(slicing.slicePath);
    files.CheckIo(created, "création d'une tranche"_k, files::FileName(slicing.slicePath));
    leftovers.slice = slicing.slicePath;
    // On the hard disk a failure is not retried: it is an immediate stop.
    transfer::Policy cut;
    cut.failures = transfer::Failures::kImmediateStop;
    cut.context = this;
    cut.blockMoved = [](void* context, const transfer::MovedBlock& block) {
      auto& self = *static_cast<Splitter*>(context);
      self.slicing.sliceCrc = self.pc.CopyBufferCrc32c(self.slicing.sliceCrc, block.buffer, block.count);
    };
    slicing.sliceCrc = 0;
    transfer::Run run{sourceFile, slice};
    run.sourceStart = sourceSize - slicing.remainingBytes;
    run.length = slicing.sliceSize;
    run.buffer = copyBuffer;
    transfer::MoveBlocks(files, cut, run);
    files.Close(slice);
    if (slicing.diskIndex < files::SliceSums::kMaxSlices) {
      slicing.sums.slices[slicing.diskIndex] = files::SliceSum{slicing.sliceSize, slicing.sliceCrc};
    }

    ShortString floppyPath = "A:\\"_k;
    floppyPath += sliceName;
    Copy(slicing.slicePath, floppyPath);

    ShortString reopened = slicing.slicePath;
    files.CheckIo(files.OpenExisting(slice, platform::kReadOnly, reopened, ShortString()),
                  "ouverture du fichier à supprimer"_k, files::FileName(slicing.slicePath));
    files.Close(slice);
    files.Erase(slice);
    leftovers.slice = ShortString();

    ++slicing.diskIndex;
    slicing.remainingBytes -= slicing.sliceSize;
  } while (slicing.remainingBytes != 0);
}

// The slices are numbered from 000 up to the most floppies the cut can take: the first floppy may
// have no room left after the script and the installer, and every later one only the least free
// space accepted. Any of these names, or the script's, taken beside the file would be replaced
// and then deleted; the file itself may carry one of them.
void Splitter::RefuseNamesInUse() {
  std::int64_t later = (std::int64_t{sourceSize} + kOtherFloppyMinFree - 1) / kOtherFloppyMinFree;
  std::int64_t floppies = std::min<std::int64_t>(1 + later, kMaxFloppies);
  ShortString stem = files::StripExtension(files::NamePart(sourcePath));
  stem.Append(std::uint8_t{'.'});
  auto refuseTaken = [&](const ShortString& path) {
    // A name that opens, or that is taken by something that cannot be opened (a folder, a file
    // without read rights), is in use.
    if (files.FileExists(path) || files.lastIoResult == files::kAccessDenied) NameInUse(path);
  };
  // A script of ours (left by a run that ended before it could remove it, or the corrected one
  // kept after Escape at floppy 1) is the splitter's to replace; anything else by that name is not.
  const ShortString scriptBeside = BesideSource(sourcePath, files::ScriptName());
  if (!IsOurScript(scriptBeside)) refuseTaken(scriptBeside);
  for (std::int64_t index = 0; index < floppies; ++index) {
    refuseTaken(BesideSource(sourcePath, stem + files::SliceCounter(static_cast<std::uint16_t>(index))));
  }
}

// 87 bytes that read as our record: signature, version and text lengths within their fields.
bool Splitter::IsOurScript(const ShortString& path) {
  ShortString name = path;
  files::File file;
  if (files.OpenExisting(file, platform::kReadOnly, name, ShortString()) != 0) return false;
  std::uint8_t bytes[files::InstallScript::kSize + 1] = {};
  std::uint16_t done = 0;
  files.BlockRead(file, bytes, sizeof bytes, done);  // one byte more: a longer file is not ours
  files.Close(file);
  const std::uint8_t head[] = {files::kSignature[0], files::kSignature[1], files::kSignature[2], files::kVersion[0],
                               files::kVersion[1]};
  bool ours = done == files::InstallScript::kSize && bytes[5] <= files::InstallScript::kFileNameRoom &&
              bytes[18] <= files::InstallScript::kInstallNameRoom;
  for (std::size_t i = 0; i < sizeof head; ++i) ours = ours && bytes[i] == head[i];
  return ours;
}

void Splitter::NameInUse(const ShortString& path) {
  files.FatalReportWithDetail("préparation de la découpe"_k, "Un fichier de ce nom existe déjà à côté du fichier à découper"_k,
                              "fichier:'"_k + path.Left(68) + "'"_k);
}

// Read once from start to end, the file must stay as it was opened, or the slices hold parts of
// two versions. It is looked at under its name, so a file replaced by another one counts too.
void Splitter::CheckSourceUnchanged() {
  files::File probe;
  ShortString name = slicing.sliceDirectory + files::NamePart(sourcePath);
  bool same = files.OpenExisting(probe, platform::kReadOnly, name, ShortString()) == 0;
  if (same) {
    platform::FileStamp now;
    std::int64_t size = -1;
    same = files.Stamp(probe, now) == 0 && pc.dos().LargeSize(probe.handle, size) == 0 && now == sourceStamp &&
           size == sourceSize;
    files.Close(probe);
  }
  if (!same) {
    files.FatalReport("la découpe du fichier"_k, "Le fichier a changé pendant la découpe : disquettes inutilisables"_k);
  }
}

}  // namespace splitter

namespace splitter {

namespace {

struct SumsFile {
  files::Files& files;
  files::File& file;
};

bool WriteToSumsFile(void* context, const std::uint8_t* bytes, std::uint16_t count) {
  auto& sums = *static_cast<SumsFile*>(context);
  std::uint16_t done = 0;
  return sums.files.BlockWrite(sums.file, bytes, count, done) == 0;
}

}  // namespace

void Splitter::WriteSums() {
  slicing.sums.fileName = script.fileName;
  slicing.sums.fileSize = sourceSize;
  slicing.sums.sliceCount = slicing.diskIndex;
  // The name the host had to shorten to 8.3 for the programs, for the installer to give back.
  slicing.sums.originalName = pc.dos().LongName((slicing.sliceDirectory + files::NamePart(sourcePath)).view());
  slicing.sums.Complete();
  // A number of this cut, so that sums read again later can be told from those of another cut.
  const std::uint32_t drawn[] = {pc.Ticks(), sourceStamp.date, sourceStamp.time, static_cast<std::uint32_t>(sourceStamp.host[2])};
  slicing.sums.cut = platform::Crc32cPlain(slicing.sums.fileCrc, drawn, sizeof drawn);
  const ShortString name = files::SumsFileName(script.fileName);
  // Written whole or not at all: a set without sums installs as before, a partial file would
  // only say that its check cannot be made. A set of more floppies than sums describe has none.
  bool written = slicing.diskIndex <= files::SliceSums::kMaxSlices &&
                 pc.dos().FreeSpace('A') >= static_cast<std::int32_t>(slicing.sums.SerializedSize());
  if (written) {
    files::File file;
    written = files.CreateForWriting(file, "A:\\"_k + name) == 0;
    if (written) {
      SumsFile context{files, file};
      written = files::WriteSliceSums(slicing.sums, files::SumsSink{&context, WriteToSumsFile});
      files.Close(file);
      if (!written) files.Erase(file);
    }
  }
  if (written) {
    console.WriteText("Crée le fichier de contrôle '"_k);
    console.WriteColored(name, color::kValue);
    console.WriteText("' : "_k);
    console.WriteLineColored("terminé"_k, color::kDone);
  } else {
    // The sums of an earlier cut of a file of this name may lie there: the installer would judge
    // this set by them.
    pc.dos().Delete(("A:\\"_k + name).view());
    console.WriteLineColored("Pas de fichier de contrôle : ce jeu de disquettes ne pourra être vérifié."_k,
                             color::kNotice);
  }
}

}  // namespace splitter
