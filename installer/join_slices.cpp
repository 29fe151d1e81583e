// Appending the slices floppy after floppy through the copy engine, with the total and slice
// progress lines and the floppy prompt; a stop goes to the resume dialog.
#include "common/files/paths.h"
#include "common/transfer/block_mover.h"
#include "installer/installer.h"

namespace installer {

namespace {

constexpr std::uint8_t kReadingLength = 21;  // "- Lit la disquette - ", blanked once the floppy is read

// Escape at a retry prompt or O at the quit confirmation: the resume dialog, then the banner.
void Stopped(void* context, const transfer::Stop& stop) {
  auto& self = *static_cast<Installer*>(context);
  transfer::StopPoint point = stop.point;
  // A floppy read again goes over a part of the file that the later slices follow: the record
  // must name the point in it, not the end of the file.
  if (self.check.rereading && point.targetLength < 0) point.targetLength = self.check.damagedStart + point.sourceOffset;
  self.OfferResumeLater(Installer::StopAt{true, point});
  self.InstallerExitBanner();
}

// Each block's bytes go into a CRC as they reach the destination file: the join writes each
// slice right after the one before, so one CRC covers all it wrote; a floppy read again goes over
// its own part of the file instead, and is judged on its own.
void Summed(void* context, const transfer::MovedBlock& block) {
  auto& self = *static_cast<Installer*>(context);
  std::uint32_t& crc = self.check.rereading ? self.check.sliceCrc : self.check.runCrc;
  crc = self.pc.CopyBufferCrc32c(crc, block.buffer, block.count);
}

}  // namespace

void Installer::JoinSlices() {
  do {
    OpenSlice();
    MoveSlice();
  } while (join.diskIndex < script.diskCount);
}

// The open slice, from where the join stands in it to its end, onto the end of what the
// destination file holds; then the next floppy.
void Installer::MoveSlice() {
  transfer::Policy policy;
  policy.prompts = transfer::PromptStyle::kInstaller;
  policy.keyAfterGoodRetry = true;
  policy.quitKeys = transfer::QuitKeys::kEscapeOpens;
  policy.estimate = transfer::EstimateStyle::kShort;
  policy.context = this;
  policy.stop = Stopped;
  policy.blockMoved = Summed;

  console.WriteAt(0, static_cast<std::int8_t>(joinScreen.sliceRow), "Ajoute le fichier '"_k);
  console.WriteColored(files::NamePart(join.sliceName), color::kValue);
  console.WriteText("' : "_k);
  joinScreen.slice.Begin(console, "???"_k, true);

  // The target held fileSize - remainingBytes bytes when the join began (0, or the resumed
  // length) and has grown by every block since: its position without asking the file.
  const std::int32_t joined = script.fileSize - join.remainingBytes;
  const std::int32_t length = join.sliceSize - join.sliceOffset;
  check.sliceCrc = 0;
  if (check.runStart < 0) {
    check.runStart = joined;
    check.firstSlice = join.diskIndex;
    check.joinedSizes = static_cast<std::uint32_t>(joined - join.sliceOffset);
  }
  if (!check.rereading) check.joinedSizes = Installer::Check::MixSize(check.joinedSizes, join.sliceSize);
  transfer::Run run{sliceFile, targetFile};
  run.sourceStart = join.sliceOffset;
  run.targetStart = joined;
  run.length = length > 0 ? length : 0;
  run.buffer = copyBuffer;
  run.messageRow = joinScreen.messageRow;
  run.lines[0] = transfer::LineOfRun{&joinScreen.total, joined, script.fileSize};
  run.lines[1] = transfer::LineOfRun{&joinScreen.slice, join.sliceOffset, join.sliceSize};
  transfer::MoveBlocks(files, policy, run);
  join.sliceOffset += run.length;
  join.remainingBytes -= run.length;

  files.Close(sliceFile);
  if (!check.rereading) check.runLength += run.length;
  ++join.diskIndex;
  joinScreen.slice.EndAtEstimate(join.sliceOffset, join.sliceSize);
}

void Installer::NameSlice() {
  join.sliceName = "A:\\"_k + files::StripExtension(script.fileName) + "."_k + files::SliceCounter(join.diskIndex);
}

// The slice of join.diskIndex, open and standing where the join goes on in it.
void Installer::OpenSlice() {
  NameSlice();
  if (!files.FileExists(join.sliceName)) WaitForFloppy();

  // A slice is only read: a write-protected floppy or a read-only folder serves as well.
  ShortString name = join.sliceName;
  files.OpenExisting(sliceFile, platform::kReadOnly, name, ShortString());
  join.sliceSize = files.FileSize(sliceFile);
  join.sliceOffset = 0;
  if (resume.active) {
    // Nothing left to append (the file was whole when the run began): the slice stands at its end.
    if (join.remainingBytes == 0) {
      resume.record.sliceOpen = 1;
      resume.record.sliceOffset = join.sliceSize;
    }
    if (resume.record.sliceOpen != 0) {
      // Beyond the slice in the drive the record cannot be matched with this floppy; the
      // partial file and the record stay as they are for another attempt.
      if (resume.record.sliceOffset < 0 || resume.record.sliceOffset > join.sliceSize) {
        files.FatalReport("reprise de l'installation"_k, "Disquette incorrecte"_k);
      }
      files.Seek(sliceFile, resume.record.sliceOffset);
      join.sliceOffset = resume.record.sliceOffset;
    }
    resume.active = false;
  }
}

void Installer::WaitForFloppy() {
  console.SetCursorPos(0, joinScreen.messageRow);
  console.SaveScreen();
  AskForFloppyHolding(join.diskIndex + 1, join.sliceName);
  console.RestoreScreen();
}

// The prompt for a floppy, at the cursor, until `file` is found on it. Escape gives up: on the
// first floppy nothing has been joined yet, later the resume dialog is offered.
void Installer::AskForFloppyHolding(std::int32_t number, const ShortString& file) {
  console.WriteColored("Insérez le disquette numéro "_k, color::kFloppyPrompt);
  console.WriteNumberColored(number, color::kFloppyNumber);
  console.WriteLineColored(", puis pressez une touche, SVP."_k, color::kFloppyPrompt);
  bool found = false;
  do {
    if (console::UpperKey(console.ReadKey()) == console::key::kEscape) {
      if (check.rereading) StopAtDamagedFloppy();
      // Nothing joined: on the first floppy, or in a run that found the file whole, which stays
      // with its record as it was (giving up would delete a file that may be complete).
      if (join.diskIndex == 0 || (resume.active && join.remainingBytes == 0)) {
        console.ClearScreen();
      } else {
        OfferResumeLater(StopAt{});
      }
      InstallerExitBanner();
    }
    console.WriteColored("- Lit la disquette - "_k, color::kHint);
    found = files.FileExists(file);
    // A floppy that is not there (yet), or one that cannot be read, keeps the prompt: another
    // floppy may mend it, or the user saves for later. No file handle left would come back at
    // every key.
    if (!found && files.lastIoResult == 4) {
      files.CheckIoInline(files.lastIoResult, files::FileName(file), "lecture de la disquette"_k);
    }
    console.WaitRetrace();
    console.WaitRetrace();
    console.SetCursorColumn(0);
    console.FillChars(kReadingLength, ' ');
    console.SetCursorColumn(0);
  } while (!found);
}

}  // namespace installer
