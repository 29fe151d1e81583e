// The rebuilt file against the sums file of the last floppy: each slice's bytes in the
// destination file and their CRC-32C, a damaged floppy read again over its own part of the
// file, and the stop that sends a later run back to that floppy.
#include "common/files/paths.h"
#include "installer/installer.h"

namespace installer {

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

void Installer::CheckRebuiltFile() {
  // A set from an older splitter, or one whose last floppy had no room left: as before.
  ShortString name = "A:\\"_k + files::SumsFileName(script.fileName);
  files::File file;
  if (!check.tracked || files.OpenExisting(file, platform::kReadOnly, name, ShortString()) != 0) return;
  SumsFile context{files, file};
  const std::int32_t size = files.FileSize(file);
  files::SliceSums& sums = check.sums;
  const bool usable = size >= 0 &&
                      files::ReadSliceSums(files::SumsSource{&context, ReadSums, static_cast<std::size_t>(size)}, sums) ==
                          files::SumsFault::kNone &&
                      // Sums of another file (another name, size or number of floppies) check nothing here.
                      sums.fileName == script.fileName && sums.fileSize == script.fileSize &&
                      sums.sliceCount == script.diskCount;
  files.Close(file);
  check.outcome = Check::Outcome::kImpossible;
  if (!usable) return;

  // Slice after slice where the sums put it: what the join moved whole there is known already,
  // the rest is read back; a slice that differs comes again from its floppy and is looked at
  // once more.
  std::int32_t start = 0;
  for (std::uint16_t i = 0; i < sums.sliceCount;) {
    const files::SliceSum& want = sums.slices[i];
    Check::Seen& seen = check.seen[i];
    bool there = true;
    if (seen.start != start) {
      files.Seek(targetFile, start);
      std::uint32_t crc = 0;
      for (std::int32_t left = want.size; there && left > 0;) {
        const std::uint16_t count = left < copyBuffer.size() ? static_cast<std::uint16_t>(left) : copyBuffer.size();
        std::uint16_t done = 0;
        there = files.BlockRead(targetFile, copyBuffer, count, done) == 0;
        crc = pc.CopyBufferCrc32c(crc, copyBuffer, count);
        left -= count;
      }
      if (there) seen = Check::Seen{start, crc};
    }
    if (there && seen.crc == want.crc) {
      start += want.size;
      ++i;
    } else {
      ReadFloppyAgain(i, start);
    }
  }
  // Every slice in its place: a longer file (a slice of another size joined once) ends where
  // the last slice does.
  files.Seek(targetFile, script.fileSize);
  files.Truncate(targetFile);
  check.outcome = Check::Outcome::kChecked;
}

// In red, on the cursor's row: the floppy of join.diskIndex differs from the original.
void Installer::NameDamagedFloppy() {
  console.WriteColored("La disquette n°"_k, 0x0C);
  console.WriteNumberColored(join.diskIndex + 1, 0x0C);
  console.WriteColored(" est endommagée : sa tranche diffère de l'original."_k, 0x0C);
  console.FillChars(static_cast<std::uint8_t>(80 - console.cursorColumn()), ' ');
}

// The floppy of a damaged slice named and asked for until a copy of it is in the drive; its
// slice then goes over its own part of the destination file. A slice of another size than the
// sums say is not taken.
void Installer::ReadFloppyAgain(std::uint16_t slice, std::int32_t start) {
  join.diskIndex = slice;
  NameSlice();
  check.damagedStart = start;
  check.rereading = true;
  for (;;) {
    console.SetCursorPos(0, joinScreen.messageRow);
    console.SaveScreen();
    NameDamagedFloppy();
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
