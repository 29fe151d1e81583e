// The rebuilt file against the sums file of the last floppy: each slice's bytes in the
// destination file and their CRC-32C, a damaged floppy read again over its own part of the
// file, and the stop that sends a later run back to that floppy.
#include "common/files/paths.h"
#include "installer/installer.h"

namespace installer {

void Installer::CheckRebuiltFile() {
  const ShortString sumsName = "A:\\"_k + files::SumsFileName(script.fileName);
  // A set from an older splitter, or one whose last floppy had no room left: as before.
  if (!check.tracked || !files.FileExists(sumsName)) return;
  if (!LoadSums(sumsName)) {
    check.outcome = Check::Outcome::kImpossible;
    return;
  }
  for (;;) {
    const std::int32_t damaged = FirstDamagedSlice();
    if (damaged < 0) break;
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < damaged; ++i) start += check.sums.slices[i].size;
    ReadFloppyAgain(static_cast<std::uint16_t>(damaged), start);
  }
  // Every slice in its place: a longer file (a slice of another size joined once) ends where
  // the last slice does.
  if (files.FileSize(targetFile) > script.fileSize) {
    files.Seek(targetFile, script.fileSize);
    files.Truncate(targetFile);
  }
  files.Seek(targetFile, script.fileSize);
  check.outcome = Check::Outcome::kChecked;
}

namespace {

struct SumsFile {
  files::Files& files;
  files::File& file;
};

bool ReadSums(void* context, std::uint8_t* bytes, std::uint16_t count) {
  auto& sums = *static_cast<SumsFile*>(context);
  std::uint16_t done = 0;
  return sums.files.BlockRead(sums.file, bytes, count, done) == 0;
}

}  // namespace

// The sums file, when it is whole and describes this very set.
bool Installer::LoadSums(const ShortString& name) {
  files::File file;
  ShortString opened = name;
  if (files.OpenExisting(file, platform::kReadOnly, opened, ShortString()) != 0) return false;
  SumsFile context{files, file};
  const std::int32_t size = files.FileSize(file);
  const bool usable = size >= 0 && files::ReadSliceSums(files::SumsSource{&context, ReadSums, static_cast<std::size_t>(size)},
                                                        check.sums) == files::SumsFault::kNone;
  files.Close(file);
  // Sums of another file (another name, size or number of floppies) check nothing here.
  return usable && check.sums.fileName == script.fileName && check.sums.fileSize == script.fileSize &&
         check.sums.sliceCount == script.diskCount;
}

// The first slice whose bytes in the destination file are not the ones the sums describe, or
// -1. What the join moved whole is known already; the rest is read back.
std::int32_t Installer::FirstDamagedSlice() {
  std::int32_t start = 0;
  for (std::uint16_t i = 0; i < script.diskCount; ++i) {
    const files::SliceSum& want = check.sums.slices[i];
    Check::Seen& seen = check.seen[i];
    // A slice joined at another place (one of another size before it) is read where it should be.
    if (seen.start != start) {
      std::uint32_t crc = 0;
      if (!ReadBack(start, want.size, crc)) return i;
      seen = Check::Seen{start, crc};
    }
    if (seen.crc != want.crc) return i;
    start += want.size;
  }
  return -1;
}

// The CRC-32C of `size` bytes of the destination file from `start`; false when they are not
// all there to read.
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

// In red, on the cursor's row: the floppy of join.diskIndex differs from the original.
void Installer::NameDamagedFloppy() {
  console.WriteColored("La disquette n°"_k, 0x0C);
  console.WriteNumberColored(join.diskIndex + 1, 0x0C);
  console.WriteColored(" est endommagée : sa tranche diffère de l'original."_k, 0x0C);
  console.FillChars(static_cast<std::uint8_t>(80 - console.cursorColumn()), ' ');
}

// The floppy of a damaged slice named in red and asked for until a copy of it is in the drive;
// its slice then goes over its own part of the destination file. A slice of another size than
// the sums say is not taken.
void Installer::ReadFloppyAgain(std::uint16_t slice, std::int32_t start) {
  join.diskIndex = slice;
  join.sliceName = "A:\\"_k + files::StripExtension(script.fileName) + "."_k + files::SliceCounter(slice);
  check.damagedStart = start;
  for (;;) {
    console.SetCursorPos(0, joinScreen.messageRow);
    console.SaveScreen();
    NameDamagedFloppy();
    check.rereading = true;
    AskForFloppyHolding(slice + 1, join.sliceName);
    console.RestoreScreen();
    OpenSlice();
    if (join.sliceSize == check.sums.slices[slice].size) break;
    files.Close(sliceFile);
  }
  files.Seek(targetFile, start);
  join.remainingBytes = script.fileSize - start;
  MoveSlice();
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
