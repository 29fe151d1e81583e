// Appending the slices floppy after floppy, with the total and slice progress lines, the floppy
// prompt, the retry prompts and the quit confirmation.
#include "common/files/paths.h"
#include "installer/installer.h"

namespace installer {

namespace {

constexpr std::uint8_t kLightShade = 0xB0;  // ░
constexpr std::uint8_t kFullBlock = 0xDB;   // █

// done / whole of `width` cells or of 100, kept within the bar when the slices hold more or
// less than the data announce.
std::int32_t Share(std::int32_t done, std::int32_t width, std::int32_t whole) {
  if (whole <= 0 || done <= 0) return 0;
  if (done > whole) done = whole;
  return transfer::ScaledQuotient(done, width, whole);
}

}  // namespace

void Installer::JoinSlices() {
  do {
    sliceName = "A:\\"_k + files::StripExtension(script.fileName) + "."_k + files::SliceCounter(diskIndex);
    if (!files.FileExists(sliceName)) WaitForFloppy();

    // A slice is only read: a write-protected floppy or a read-only folder serves as well.
    ShortString name = sliceName;
    files.OpenExisting(sliceFile, 0, name, ShortString());
    sliceSize = files.FileSize(sliceFile);
    sliceOffset = 0;
    if (resumeMode) {
      if (backup.sliceOpen != 0) {
        // Beyond the slice in the drive the record cannot be matched with this floppy; the
        // partial file and the record stay as they are for another attempt.
        if (backup.sliceOffset < 0 || backup.sliceOffset > sliceSize) {
          files.FatalReport("reprise de l'installation"_k, "Disquette incorrecte"_k);
        }
        files.Seek(sliceFile, backup.sliceOffset);
        sliceOffset = backup.sliceOffset;
      }
      resumeMode = false;
    }

    console.WriteAt(0, static_cast<std::int8_t>(sliceRow), "Ajoute le fichier '"_k);
    console.WriteColored(files::NamePart(sliceName), 0x0A);
    console.WriteText("' : "_k);
    console.WriteColored("000"_k, 0x09);
    console.WriteText("% "_k);
    sliceBarColumn = console.cursorColumn();
    sliceBarWidth = static_cast<std::uint8_t>(80 - sliceBarColumn - 13);
    console.FillChars(sliceBarWidth, kLightShade);
    sliceEstimateColumn = static_cast<std::uint8_t>(console.cursorColumn() + 1);
    console.WriteText(" "_k);
    console.WriteColored("???"_k, 0x0F);
    console.FillChars(static_cast<std::uint8_t>(80 - console.cursorColumn()), ' ');

    rates = transfer::Rates{};
    blockSize = copyBufferSize;
    while (sliceOffset < sliceSize) {
      if (sliceSize - sliceOffset < copyBufferSize) blockSize = sliceSize - sliceOffset;
      DrawTotalProgress();
      DrawSliceProgress(false);
      // The target held fileSize - remainingBytes bytes when the join began (0, or the resumed
      // length) and has grown by every block since: its position without asking the file.
      blockTargetStart = script.fileSize - remainingBytes;

      std::uint32_t t0 = pc.Ticks();
      std::uint8_t result = TransferBlock(true);
      if (result != 0) {
        RetryTransfer(true, result);
      } else {
        rates.readTicks += transfer::TickDuration(t0, pc.Ticks());
        rates.readBytes += blockSize;
      }
      t0 = pc.Ticks();
      result = TransferBlock(false);
      if (result != 0) {
        RetryTransfer(false, result);
      } else {
        rates.writeTicks += transfer::TickDuration(t0, pc.Ticks());
        rates.writeBytes += blockSize;
      }

      WriteEstimate(totalEstimateColumn, totalBarRow, remainingBytes);
      WriteEstimate(sliceEstimateColumn, sliceRow, sliceSize - sliceOffset);

      if (console.KeyAvailable() && console.ReadKey() == console::key::kEscape) ConfirmQuit();
      sliceOffset += blockSize;
      remainingBytes -= blockSize;
    }

    files.Close(sliceFile);
    ++diskIndex;

    DrawSliceProgress(true);
    console.SetCursorPos(sliceEstimateColumn, sliceRow);
    console.FillChars(static_cast<std::uint8_t>(80 - sliceEstimateColumn), ' ');
    console.SetCursorPos(sliceEstimateColumn, sliceRow);
    console.WriteColored("terminé"_k, 0x0F);
  } while (diskIndex < script.diskCount);
}

void Installer::DrawTotalProgress() {
  const std::int32_t done = script.fileSize - remainingBytes;
  console.FillCharsAtColored(totalBarColumn, totalBarRow,
                             static_cast<std::uint8_t>(Share(done, totalBarWidth, script.fileSize)), kFullBlock, 0x0A);
  const ShortString percent = ShortString::Number(Share(done, 100, script.fileSize));
  console.WriteAtColored(static_cast<std::int8_t>(totalBarColumn - percent.length() - 2),
                         static_cast<std::int8_t>(totalBarRow), percent, 0x0E);
}

void Installer::DrawSliceProgress(bool finished) {
  // An empty slice shows as complete once it has been gone through.
  const std::int32_t whole = sliceSize > 0 ? sliceSize : 1;
  const std::int32_t done = sliceSize > 0 ? sliceOffset : (finished ? 1 : 0);
  console.FillCharsAtColored(sliceBarColumn, sliceRow, static_cast<std::uint8_t>(Share(done, sliceBarWidth, whole)),
                             kFullBlock, 0x0A);
  const ShortString percent = ShortString::Number(Share(done, 100, whole));
  console.WriteAtColored(static_cast<std::int8_t>(sliceBarColumn - percent.length() - 2),
                         static_cast<std::int8_t>(sliceRow), percent, 0x0E);
}

void Installer::WriteEstimate(std::uint8_t column, std::uint8_t row, std::int32_t rest) {
  console.SetCursorPos(column, row);
  console.WriteColored(transfer::EstimateText(transfer::EstimateSeconds(rates, rest), true), 0x0F);
  if (console.cursorColumn() < 80) console.FillChars(static_cast<std::uint8_t>(80 - console.cursorColumn()), ' ');
}

// One read of the slice into the buffer, or one write of the buffer to the destination file.
std::uint8_t Installer::TransferBlock(bool reading) {
  std::uint16_t done = 0;
  const auto count = static_cast<std::uint16_t>(blockSize);
  if (reading) return files.BlockRead(sliceFile, copyBuffer.get(), count, done);
  return files.BlockWrite(targetFile, copyBuffer.get(), count, done);
}

void Installer::RetryTransfer(bool reading, std::uint8_t ioResult) {
  console.SetCursorPos(0, messageRow);
  console.SaveScreen();
  if (reading) {
    console.WriteLineColored("Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter."_k, 0x6E);
  } else {
    console.WriteLineColored("Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter."_k, 0x6E);
  }
  console.WriteColored("└> "_k, 0x0F);
  console.WriteText(files::IoErrorText(ioResult));
  lastKey = console.ReadKey();
  console.SetCursorColumn(0);
  console.FillChars(79, ' ');
  console.SetCursorColumn(0);

  bool succeeded = false;
  do {
    if (lastKey == console::key::kEscape) {
      // The destination file holds the data up to the start of this block; a partial
      // transfer is cut off when the record is written.
      stopSliceOffset = sliceOffset;
      stopTargetLength = blockTargetStart;
      OfferResumeLater(true);
      InstallerExitBanner();
    }
    console.WriteColored("- Nouvel essai - "_k, 0x0D);
    // A failed attempt may have moved part of the block: start it again from its beginning.
    if (reading) {
      files.Seek(sliceFile, sliceOffset);
    } else {
      files.Seek(targetFile, blockTargetStart);
    }
    succeeded = TransferBlock(reading) == 0;
    console.WaitRetrace();
    console.WaitRetrace();
    console.SetCursorColumn(0);
    console.FillChars(17, ' ');
    console.SetCursorColumn(0);
    lastKey = console.ReadKey();
  } while (!succeeded);
  console.RestoreScreen();
  lastKey = 0;
}

void Installer::ConfirmQuit() {
  console.SetCursorPos(0, messageRow);
  console.SaveScreen();
  console.WriteColored("Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation."_k, 0x6E);
  if (console::UpperKey(console.ReadKey()) == console::key::kYes) {
    // Between two blocks: the block just moved is in the destination file.
    stopSliceOffset = sliceOffset + blockSize;
    stopTargetLength = -1;
    OfferResumeLater(true);
    InstallerExitBanner();
  }
  console.RestoreScreen();
}

void Installer::WaitForFloppy() {
  console.SetCursorPos(0, messageRow);
  console.SaveScreen();
  AskForFloppyHolding(diskIndex + 1, sliceName);
  console.RestoreScreen();
}

// The prompt for a floppy, at the cursor, until `file` is found on it. Escape gives up: on the
// first floppy nothing has been joined yet, later the resume dialog is offered.
void Installer::AskForFloppyHolding(std::int32_t number, const ShortString& file) {
  console.WriteColored("Insérez le disquette numéro "_k, 0x2F);
  console.WriteNumberColored(number, 0x2E);
  console.WriteLineColored(", puis pressez une touche, SVP."_k, 0x2F);
  bool found = false;
  do {
    lastKey = console::UpperKey(console.ReadKey());
    if (lastKey == console::key::kEscape) {
      if (diskIndex == 0) {
        console.ClearScreen();
      } else {
        OfferResumeLater(false);
      }
      InstallerExitBanner();
    }
    console.WriteColored("- Lit la disquette - "_k, 0x0D);
    found = files.FileExists(file);
    console.WaitRetrace();
    console.WaitRetrace();
    console.SetCursorColumn(0);
    console.FillChars(21, ' ');
    console.SetCursorColumn(0);
  } while (!found);
}

}  // namespace installer
