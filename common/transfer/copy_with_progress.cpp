// One file into another through the copy engine, with the progress line drawn after the
// caller's label; the splitter's quit prompt deletes the copy.
#include "common/transfer/copy_with_progress.h"

#include <cstdint>

#include "common/console/console.h"
#include "common/files/files.h"
#include "platform/dos.h"

namespace transfer {

namespace {

// The prompts stand two rows below the progress line and take two rows.
constexpr std::uint8_t kPromptRowsBelow = 2;
constexpr std::uint8_t kLastProgressRow = console::kLastRow - kPromptRowsBelow - 1;

// A label low on the screen would push the prompts below row 24 (or make them scroll the
// progress line away): scroll the screen up first so that the progress line sits on row 21 at
// the lowest, with the two rows the prompts need below it.
void KeepPromptsOnScreen(console::Console& con) {
  const std::uint8_t row = con.cursorRow();
  if (row <= kLastProgressRow) return;
  const std::uint8_t column = con.cursorColumn();
  con.SetCursorRow(console::kLastRow);
  for (int i = kLastProgressRow; i < row; ++i) con.NewLine();
  con.SetCursorPos(column, kLastProgressRow);
}

struct CopyStop {
  files::Files& files;
  const CopyVariant& variant;
  files::File& source;
};

// Escape at a retry ends with the screen cleared, the partial copy left; O at the quit prompt
// deletes the copy first. The program's clean-up may delete either file of a copy that ends the
// run (the slice the splitter copies, the installer's copy of itself), and DOS must not delete a
// file that is still open: each is let go of first.
void Stopped(void* context, const Stop& stop) {
  auto& c = *static_cast<CopyStop*>(context);
  if (stop.reason == StopReason::kQuitConfirmed) {
    console::Console& con = c.files.console();
    con.SetCursorColumn(0);
    con.FillChars(console::kColumns, ' ');
    con.SetCursorRow(static_cast<std::uint8_t>(con.cursorRow() - 1));
    con.WriteText("Efface le fichier : "_k);
    c.files.LetGo(stop.target);
    c.files.Erase(stop.target);
    con.WriteLineColored("supprimé"_k, color::kValue);
  }
  c.files.LetGo(c.source);
  c.files.LetGo(stop.target);
  c.variant.exitBanner(c.variant.context, stop.reason == StopReason::kRetryRefused);
}

void Moved(void* context, const MovedBlock& block) {
  auto& c = *static_cast<CopyStop*>(context);
  c.variant.blockMoved(c.variant.context, block);
}

}  // namespace

void CopyWithProgress(files::Files& files, const CopyVariant& variant, const ShortString& source,
                      const ShortString& destination) {
  console::Console& con = files.console();
  files::File from, to;
  ShortString sourceName = source;
  // Read-only: the copy only reads its source, which may lie where the user may not write.
  // Opened before the name is taken for the report: a name without a dot comes back completed.
  const std::uint8_t opened = files.OpenExisting(from, platform::kReadOnly, sourceName, ShortString());
  variant.checkIo(variant.context, opened, "ouverture du source à copier"_k, files::FileName(sourceName));
  const std::uint8_t created = files.CreateForWriting(to, destination);
  if (created != 0) files.LetGo(from);
  variant.checkIo(variant.context, created, "création du fichier destination"_k, files::FileName(destination));
  const std::int32_t size = files.FileSize(from);
  if (size == 0) {
    // The line is ended, as after "terminé", so the caller's next line starts below it.
    con.WriteLineColored("Fichier de taille nulle !"_k, color::kError);
    files.Close(from);
    files.Close(to);
    return;
  }
  KeepPromptsOnScreen(con);
  ProgressLine line;
  line.Begin(con, "estimation"_k, true);

  CopyStop stop{files, variant, from};
  Policy policy;
  policy.prompts = variant.prompts;
  policy.quitKeys = variant.quitKeys;
  policy.estimate = EstimateStyle::kWords;
  policy.context = &stop;
  policy.stop = Stopped;
  if (variant.blockMoved != nullptr) policy.blockMoved = Moved;
  Run run{from, to};
  run.length = size;
  run.buffer = variant.buffer;
  run.messageRow = static_cast<std::uint8_t>(line.row() + kPromptRowsBelow);
  run.lines[0] = LineOfRun{&line, 0, size};
  MoveBlocks(files, policy, run);

  line.EndInPlace();
  files.Close(from);
  files.Close(to);
}

}  // namespace transfer
