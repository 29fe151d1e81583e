// One file into another, block by block through the program's buffer, with the progress line
// drawn after the caller's label, retry prompts and (splitter) the quit prompt.
#include "common/transfer/copy_with_progress.h"

#include <algorithm>
#include <cstdint>

#include "common/console/console.h"
#include "common/files/files.h"
#include "platform/dos.h"

namespace transfer {

namespace {

constexpr std::uint8_t kEmptyCell = 0xB0;  // ░
constexpr std::uint8_t kFullCell = 0xDB;   // █
constexpr std::uint8_t kLastProgressRow = 21;  // keeps the prompts two rows down on the screen

enum class Transfer : std::uint8_t { kRead, kWrite };

class Copier {
 public:
  Copier(files::Files& files, const CopyVariant& variant)
      : files_(files), con_(files.console()), variant_(variant) {}

  void Run(const ShortString& source, const ShortString& destination) {
    ShortString sourceName = source;
    // Read-only: the copy only reads its source, which may lie where the user may not write.
    variant_.checkIo(files_.OpenExisting(source_, platform::kReadOnly, sourceName, ShortString()),
                     "ouverture du source à copier"_k, sourceName);
    variant_.checkIo(files_.CreateForWriting(destination_, destination), "création du fichier destination"_k,
                     destination);
    size_ = files_.FileSize(source_);
    if (size_ == 0) {
      // The line is ended, as after "terminé", so the caller's next line starts below it.
      con_.WriteLineColored("Fichier de taille nulle !"_k, 0x0C);
      files_.Close(source_);
      files_.Close(destination_);
      return;
    }
    KeepPromptsOnScreen();
    DrawProgressLine();
    CopyBlocks();
    std::uint8_t first = static_cast<std::uint8_t>(percentEnd_ - 3);
    con_.FillCharsAt(first, progressRow_, static_cast<std::uint8_t>(80 - first), ' ');
    con_.WriteLineAtColored(static_cast<std::int8_t>(first), static_cast<std::int8_t>(progressRow_), "terminé"_k,
                            0x0F);
    files_.Close(source_);
    files_.Close(destination_);
  }

 private:
  files::Files& files_;
  console::Console& con_;
  const CopyVariant& variant_;
  files::File source_, destination_;
  std::int32_t size_ = 0;
  std::int32_t blockSize_ = 0;
  Rates rates_;
  std::uint8_t progressRow_ = 0, percentEnd_ = 0, barStart_ = 0, barWidth_ = 0;
  std::uint8_t estimateColumn_ = 0, estimateRow_ = 0, messageRow_ = 0;

  // A label low on the screen would push the prompts below row 24 (or make them scroll the
  // progress line away): scroll the screen up first so that the progress line sits on row 21 at
  // the lowest, with the two rows the prompts need below it.
  void KeepPromptsOnScreen() {
    std::uint8_t row = con_.cursorRow();
    if (row <= kLastProgressRow) return;
    std::uint8_t column = con_.cursorColumn();
    con_.SetCursorRow(24);
    for (int i = kLastProgressRow; i < row; ++i) con_.NewLine();
    con_.SetCursorPos(column, kLastProgressRow);
  }

  void DrawProgressLine() {
    progressRow_ = con_.cursorRow();
    con_.WriteColored("000"_k, 0x09);
    percentEnd_ = con_.cursorColumn();
    con_.WriteText("% "_k);
    barStart_ = con_.cursorColumn();
    barWidth_ = static_cast<std::uint8_t>(std::max(0, 80 - barStart_ - 13));
    con_.FillChars(barWidth_, kEmptyCell);
    con_.WriteText(" "_k);
    estimateColumn_ = con_.cursorColumn();
    estimateRow_ = con_.cursorRow();
    con_.WriteColored("estimation"_k, 0x0F);
    con_.FillChars(static_cast<std::uint8_t>(80 - con_.cursorColumn()), ' ');
    messageRow_ = static_cast<std::uint8_t>(con_.cursorRow() + 1);
  }

  void DrawProgress(std::int32_t position) {
    con_.FillCharsAtColored(barStart_, progressRow_,
                            static_cast<std::uint8_t>(ScaledQuotient(barWidth_, position, size_)), kFullCell, 0x0A);
    ShortString percent = ShortString::Number(ScaledQuotient(position, 100, size_));
    con_.WriteAtColored(static_cast<std::int8_t>(percentEnd_ - percent.length()),
                        static_cast<std::int8_t>(progressRow_), percent, 0x0E);
  }

  void CopyBlocks() {
    rates_ = Rates{};
    blockSize_ = variant_.bufferSize;
    // Both files were just opened at their start and every block is moved whole (a retry starts
    // it again from its beginning), so the two positions are the bytes copied so far: no file
    // needs to be asked for it.
    std::int32_t position = 0;
    for (;;) {
      if (size_ - position < blockSize_) blockSize_ = size_ - position;
      DrawProgress(position);
      MoveBlock(Transfer::kRead, position);
      MoveBlock(Transfer::kWrite, position);
      position += blockSize_;
      ShowEstimate(size_ - position);
      if (!variant_.installer && con_.KeyAvailable()) QuitPrompt();
      if (position == size_) break;
    }
  }

  // One read or write of the block. `start` is where the file stood before it: a retry seeks
  // back there, so that a transfer that failed half-way is neither doubled nor skipped.
  void MoveBlock(Transfer what, std::int32_t start) {
    files::File& file = what == Transfer::kRead ? source_ : destination_;
    auto attempt = [&] {
      std::uint16_t done = 0;
      auto count = static_cast<std::uint16_t>(blockSize_);
      return what == Transfer::kRead ? files_.BlockRead(file, variant_.buffer, count, done)
                                     : files_.BlockWrite(file, variant_.buffer, count, done);
    };
    auto retry = [&] {
      files_.Seek(file, start);
      return attempt();
    };
    std::uint32_t noted = files_.pc().Ticks();
    std::uint8_t result = attempt();
    if (result == 0) {
      std::int32_t ticks = TickDuration(noted, files_.pc().Ticks());
      if (what == Transfer::kRead) {
        rates_.readTicks += ticks;
        rates_.readBytes += blockSize_;
      } else {
        rates_.writeTicks += ticks;
        rates_.writeBytes += blockSize_;
      }
      return;
    }
    const ShortString message = what == Transfer::kRead
                                    ? "Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter."_k
                                    : "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter."_k;
    if (variant_.installer) {
      InstallerRetryPrompt(message, result, retry);
    } else {
      SplitterRetryPrompt(message, retry);
    }
  }

  template <typename Attempt>
  void SplitterRetryPrompt(const ShortString& message, Attempt& retry) {
    con_.SetCursorPos(0, messageRow_);
    con_.SaveRow(messageRow_);
    con_.WriteLineColored(message, 0x6E);
    const ShortString retryText = "- Nouvel essaie - "_k;
    for (;;) {
      std::uint8_t key = console::UpperKey(con_.ReadKey());
      if (key == console::key::kEscape) ExitBanner(true);
      con_.WriteColored(retryText, 0x0D);
      bool succeeded = retry() == 0;
      con_.MoveCursor(static_cast<std::int16_t>(-retryText.length()));
      con_.FillChars(retryText.length(), ' ');
      con_.MoveCursor(static_cast<std::int16_t>(-retryText.length()));
      if (succeeded) break;
    }
    con_.RestoreRow(messageRow_);
  }

  template <typename Attempt>
  void InstallerRetryPrompt(const ShortString& message, std::uint8_t result, Attempt& retry) {
    con_.SetCursorPos(0, messageRow_);
    con_.SaveScreen();
    con_.WriteLineColored(message, 0x6E);
    con_.WriteColored("└> "_k, 0x0F);
    con_.WriteText(files::IoErrorText(result));
    std::uint8_t key = console::UpperKey(con_.ReadKey());
    con_.SetCursorColumn(0);
    con_.FillChars(79, ' ');
    con_.SetCursorColumn(0);
    const ShortString retryText = "- Nouvel essai - "_k;
    for (;;) {
      if (key == console::key::kEscape) ExitBanner(true);
      con_.WriteColored(retryText, 0x0D);
      bool succeeded = retry() == 0;
      con_.WaitRetrace();
      con_.WaitRetrace();
      con_.SetCursorColumn(0);
      con_.FillChars(retryText.length(), ' ');
      con_.SetCursorColumn(0);
      if (succeeded) break;
      key = console::UpperKey(con_.ReadKey());
    }
    con_.RestoreScreen();
  }

  void ShowEstimate(std::int32_t left) {
    con_.SetCursorPos(estimateColumn_, estimateRow_);
    con_.WriteColored(EstimateText(EstimateSeconds(rates_, left), false), 0x0F);
    if (con_.cursorColumn() < 80) con_.FillChars(static_cast<std::uint8_t>(80 - con_.cursorColumn()), ' ');
  }

  void QuitPrompt() {
    con_.ReadKey();  // whatever it is, it only opens the prompt
    con_.SetCursorPos(0, messageRow_);
    con_.SaveRow(messageRow_);
    con_.WriteColored("Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation."_k, 0x6E);
    if (console::UpperKey(con_.ReadKey()) != console::key::kYes) {
      con_.RestoreRow(messageRow_);
      return;
    }
    con_.SetCursorColumn(0);
    con_.FillChars(80, ' ');
    con_.SetCursorRow(static_cast<std::uint8_t>(con_.cursorRow() - 1));
    con_.WriteText("Efface le fichier : "_k);
    files_.Close(destination_);
    files_.Erase(destination_);
    con_.WriteLineColored("supprimé"_k, 0x0A);
    ExitBanner(false);
  }

  [[noreturn]] void ExitBanner(bool clearFirst) {
    variant_.exitBanner(clearFirst);
    // The banner ends the program; should a caller's banner return, end the program anyway.
    files_.pc().Exit(0);
  }
};

}  // namespace

void CopyWithProgress(files::Files& files, const CopyVariant& variant, const ShortString& source,
                      const ShortString& destination) {
  Copier(files, variant).Run(source, destination);
}

}  // namespace transfer
