// The rebuilt file against the sums file of the last floppy: the whole file's CRC-32C from what
// the join wrote (and what lay in the file before it), and when that differs, each slice's bytes
// against its entry, a damaged floppy read again over its own part of the file, and the stop
// that sends a later run back to that floppy.
#include "common/files/paths.h"
#include "installer/installer.h"

namespace installer {

namespace {

struct SumsFile {
  files::Files& files;
  files::File& file;
};

bool ReadSumsBytes(void* context, std::uint8_t* bytes, std::uint16_t count) {
  auto& sums = *static_cast<SumsFile*>(context);
  std::uint16_t done = 0;
  return sums.files.BlockRead(sums.file, bytes, count, done) == 0;
}

// Each entry's slice read back from the destination file; the damaged ones are kept (as many as
// there is room for) to be read again from their floppies.
void JudgeEntry(void* context, std::uint16_t index, const files::SliceSum& sum) {
  auto& self = *static_cast<Installer*>(context);
  Installer::Check& check = self.check;
  std::uint32_t crc = 0;
  if (!self.ReadBack(check.entryStart, sum.size, crc) || crc != sum.crc) {
    if (check.damagedCount < Installer::Check::kDamagedKept) {
      check.damaged[check.damagedCount++] = Installer::Check::Damaged{index, check.entryStart, sum};
    } else {
      check.moreDamaged = true;
    }
  }
  // The sizes from the first slice this run joined, mixed as the join mixed them.
  if (index == check.firstSlice) check.entrySizes = static_cast<std::uint32_t>(check.entryStart);
  if (index >= check.firstSlice) check.entrySizes = Installer::Check::MixSize(check.entrySizes, sum.size);
  check.entryStart += sum.size;
}

}  // namespace

// The sums file of the drive, whole and of this very set (another name, size or number of
// floppies checks nothing here); `entries` receives its entries.
bool Installer::ReadSums(const files::SumsEntries* entries) {
  ShortString name = check.sumsName;
  files::File file;
  if (files.OpenExisting(file, platform::kReadOnly, name, ShortString()) != 0) return false;
  SumsFile context{files, file};
  const std::int32_t size = files.FileSize(file);
  const bool usable =
      size >= 0 &&
      files::ReadSliceSums(files::SumsSource{&context, ReadSumsBytes, static_cast<std::size_t>(size)}, check.sums, entries) ==
          files::SumsFault::kNone &&
      check.sums.fileName == script.fileName && check.sums.fileSize == script.fileSize &&
      check.sums.sliceCount == script.diskCount;
  files.Close(file);
  return usable;
}

// The CRC-32C of `size` bytes of the destination file from `start`; false when they are not all
// there.
bool Installer::ReadBack(std::int32_t start, std::int32_t size, std::uint32_t& crc) {
  files.Seek(targetFile, start);
  crc = 0;
  while (size > 0) {
    const std::uint16_t count = size < copyBuffer.size() ? static_cast<std::uint16_t>(size) : copyBuffer.size();
    std::uint16_t done = 0;
    if (files.BlockRead(targetFile, copyBuffer, count, done) != 0) return false;
    crc = pc.CopyBufferCrc32c(crc, copyBuffer, count);
    size -= count;
  }
  return true;
}

void Installer::CheckRebuiltFile() {
  // A set from an older splitter, or one whose last floppy had no room left: as before.
  check.sumsName = "A:\\"_k + files::SumsFileName(script.fileName);
  if (!files.FileExists(check.sumsName)) return;
  check.outcome = Check::Outcome::kImpossible;
  if (!ReadSums(nullptr)) return;
  const std::uint32_t cut = check.sums.cut;
  const bool joinedWhole = join.remainingBytes == 0;

  // A run that joined the whole file has its CRC; a resumed one (or one that differs) is looked at
  // slice by slice.
  bool whole = check.runStart == 0 && check.runLength == script.fileSize && check.runCrc == check.sums.fileCrc;
  while (!whole) {
    // Each slice against its entry, the sums read again from the last floppy (asked for when a
    // damaged floppy took its place); then each damaged floppy again.
    if (!files.FileExists(check.sumsName)) {
      console.SetCursorPos(0, joinScreen.messageRow);
      console.SaveScreen();
      AskForFloppyHolding(script.diskCount, check.sumsName);
      console.RestoreScreen();
    }
    check.damagedCount = 0;
    check.moreDamaged = false;
    check.entryStart = 0;
    const files::SumsEntries judge{this, JudgeEntry};
    // Read again, perhaps from another floppy: the sums of this cut, or no check at all. Slices
    // that made the whole file, of other sizes than the entries give: sums of another cut.
    if (!ReadSums(&judge) || check.sums.cut != cut || (joinedWhole && check.entrySizes != check.joinedSizes)) return;
    for (std::uint8_t i = 0; i < check.damagedCount; ++i) ReadFloppyAgain(check.damaged[i]);
    whole = !check.moreDamaged;
  }
  // Every slice in its place: a longer file (a slice of another size joined once) ends where
  // the last slice does.
  files.Seek(targetFile, script.fileSize);
  files.Truncate(targetFile);
  check.outcome = Check::Outcome::kChecked;
}

// In red, on the cursor's row: the floppy of join.diskIndex differs from the original.
void Installer::NameDamagedFloppy() {
  console.WriteColored("La disquette n°"_k, color::kError);
  console.WriteNumberColored(join.diskIndex + 1, color::kError);
  console.WriteLineColored(" est endommagée."_k, color::kError);
}

// The floppy of a damaged slice named and asked for until a copy of it that matches its entry
// has gone over its own part of the destination file. A slice of another size is not taken.
void Installer::ReadFloppyAgain(const Check::Damaged& damaged) {
  check.damagedStart = damaged.start;
  check.rereading = true;
  do {
    // A copy read over its part moves the join on: the floppy named, asked for and recorded at
    // a stop is the damaged one again.
    join.diskIndex = damaged.slice;
    NameSlice();
    console.SetCursorPos(0, joinScreen.messageRow);
    console.SaveScreen();
    NameDamagedFloppy();
    AskForFloppyHolding(damaged.slice + 1, join.sliceName);
    console.RestoreScreen();
    OpenSlice();
    if (join.sliceSize != damaged.sum.size) {
      files.Close(sliceFile);
      continue;
    }
    files.Seek(targetFile, damaged.start);
    join.remainingBytes = script.fileSize - damaged.start;
    MoveSlice();
  } while (join.sliceSize != damaged.sum.size || check.sliceCrc != damaged.sum.crc);
  check.rereading = false;
  join.diskIndex = script.diskCount;
}

// Escape at the prompt for a damaged floppy: the destination file ends where that floppy's
// slice starts, and the record sends a later run back to it.
void Installer::StopAtDamagedFloppy() {
  check.rereading = false;
  console.ClearScreen();
  console.NormalCursor();
  NameDamagedFloppy();
  files.Seek(targetFile, check.damagedStart);
  files.Truncate(targetFile);
  SaveForLater(StopAt{});
  InstallerExitBanner();
}

}  // namespace installer
