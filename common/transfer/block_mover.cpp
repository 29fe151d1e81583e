// The block loop of every copy, its retry and quit prompts, and the speeds behind the estimates.
#include "common/transfer/block_mover.h"

#include "common/transfer/copy_with_progress.h"

namespace transfer {

namespace {

enum class Transfer : std::uint8_t { kRead, kWrite };

class Mover {
 public:
  Mover(files::Files& files, const Policy& policy, const Run& run, files::Where where)
      : files_(files), con_(files.console()), policy_(policy), run_(run), where_(where) {}

  void MoveAll() {
    std::int32_t moved = 0;
    std::int32_t block = run_.buffer.size();
    while (moved < run_.length) {
      if (run_.length - moved < block) block = run_.length - moved;
      count_ = static_cast<std::uint16_t>(block);
      for (const LineOfRun& l : run_.lines) {
        if (l.line != nullptr) l.line->Show(l.done + moved, l.whole);
      }
      // Both files stood at their starts and every block is moved whole (a retry starts it again
      // from its beginning): the positions follow from the bytes moved, no file is asked.
      sourceAt_ = run_.sourceStart + moved;
      targetAt_ = run_.targetStart + moved;
      Move(Transfer::kRead);
      Move(Transfer::kWrite);
      if (policy_.blockMoved != nullptr) policy_.blockMoved(policy_.context, MovedBlock{run_.buffer, count_, sourceAt_});
      moved += block;
      ShowEstimates(policy_.estimate == EstimateStyle::kShort ? moved - block : moved);
      if (policy_.quitKeys != QuitKeys::kIgnored && con_.KeyAvailable()) QuitPrompt(sourceAt_ + block);
    }
  }

 private:
  files::Files& files_;
  console::Console& con_;
  const Policy& policy_;
  const Run& run_;
  files::Where where_;
  Rates rates_;
  std::uint16_t count_ = 0;
  std::int32_t sourceAt_ = 0, targetAt_ = 0;

  bool HasLines() const { return run_.lines[0].line != nullptr || run_.lines[1].line != nullptr; }

  std::uint8_t Attempt(Transfer what) {
    std::uint16_t done = 0;
    return what == Transfer::kRead ? files_.BlockRead(run_.source, run_.buffer, count_, done)
                                   : files_.BlockWrite(run_.target, run_.buffer, count_, done);
  }

  // A failed attempt may have moved part of the block: the retry starts from its beginning, so
  // nothing is doubled or skipped.
  bool Retry(Transfer what) {
    if (what == Transfer::kRead) {
      files_.Seek(run_.source, sourceAt_, where_);
    } else {
      files_.Seek(run_.target, targetAt_, where_);
    }
    return Attempt(what) == 0;
  }

  void Move(Transfer what) {
    if (policy_.failures == Failures::kImmediateStop) {
      files_.Checked(Attempt(what), where_);
      return;
    }
    // Speeds are measured on first attempts that worked; the ticks are read only where an
    // estimate is shown.
    const bool timed = HasLines();
    const std::uint32_t noted = timed ? files_.pc().Ticks() : 0;
    const std::uint8_t result = Attempt(what);
    if (result != 0) {
      RetryPrompt(what, result);
      return;
    }
    if (!timed) return;
    const std::int32_t ticks = TickDuration(noted, files_.pc().Ticks());
    if (what == Transfer::kRead) {
      rates_.readTicks += ticks;
      rates_.readBytes += count_;
    } else {
      rates_.writeTicks += ticks;
      rates_.writeBytes += count_;
    }
  }

  void ShowEstimates(std::int32_t moved) {
    for (const LineOfRun& l : run_.lines) {
      if (l.line == nullptr) continue;
      const std::int32_t seconds = EstimateSeconds(rates_, l.whole - (l.done + moved));
      l.line->ShowEstimate(EstimateText(seconds, policy_.estimate == EstimateStyle::kShort));
    }
  }

  void StopHere(StopReason reason, StopPoint point) {
    if (policy_.stop != nullptr) policy_.stop(policy_.context, Stop{reason, point, run_.target});
    files_.pc().Exit(0);
  }

  // Escape at a retry: the target holds the data up to the start of this block, and whatever
  // part of it the failed attempt wrote is cut off by the stop.
  void RefuseRetry() { StopHere(StopReason::kRetryRefused, StopPoint{sourceAt_, targetAt_}); }

  void RetryPrompt(Transfer what, std::uint8_t result) {
    const ShortString message =
        what == Transfer::kRead ? "Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter."_k
                                : "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter."_k;
    con_.SetCursorPos(0, run_.messageRow);
    if (policy_.prompts == PromptStyle::kSplitter) {
      SplitterRetry(what, message);
    } else {
      InstallerRetry(what, message, result);
    }
  }

  void SplitterRetry(Transfer what, const ShortString& message) {
    con_.SaveRow(run_.messageRow);
    con_.WriteLineColored(message, color::kAlert);
    const ShortString retryText = "- Nouvel essaie - "_k;
    for (;;) {
      if (console::UpperKey(con_.ReadKey()) == console::key::kEscape) RefuseRetry();
      con_.WriteColored(retryText, color::kHint);
      const bool succeeded = Retry(what);
      con_.MoveCursor(static_cast<std::int16_t>(-retryText.length()));
      con_.FillChars(retryText.length(), ' ');
      con_.MoveCursor(static_cast<std::int16_t>(-retryText.length()));
      if (succeeded) break;
    }
    con_.RestoreRow(run_.messageRow);
  }

  void InstallerRetry(Transfer what, const ShortString& message, std::uint8_t result) {
    con_.SaveScreen();
    con_.WriteLineColored(message, color::kAlert);
    con_.WriteColored("└> "_k, color::kEmphasis);
    con_.WriteText(files::IoErrorText(result));
    std::uint8_t key = con_.ReadKey();
    con_.SetCursorColumn(0);
    con_.FillChars(console::kColumns - 1, ' ');
    con_.SetCursorColumn(0);
    const ShortString retryText = "- Nouvel essai - "_k;
    bool succeeded = false;
    do {
      if (key == console::key::kEscape) RefuseRetry();
      con_.WriteColored(retryText, color::kHint);
      succeeded = Retry(what);
      con_.WaitRetrace();
      con_.WaitRetrace();
      con_.SetCursorColumn(0);
      con_.FillChars(retryText.length(), ' ');
      con_.SetCursorColumn(0);
      // The join asks for one more key even after a retry that worked; an Escape given then
      // does not stop it.
      if (!succeeded || policy_.keyAfterGoodRetry) key = con_.ReadKey();
    } while (!succeeded);
    con_.RestoreScreen();
  }

  // Between two blocks: the block just moved is whole in the target.
  void QuitPrompt(std::int32_t nextSourceOffset) {
    const std::uint8_t opener = con_.ReadKey();
    if (policy_.quitKeys == QuitKeys::kEscapeOpens && opener != console::key::kEscape) return;
    con_.SetCursorPos(0, run_.messageRow);
    if (policy_.prompts == PromptStyle::kSplitter) {
      con_.SaveRow(run_.messageRow);
    } else {
      con_.SaveScreen();
    }
    con_.WriteColored("Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation."_k, color::kAlert);
    if (console::UpperKey(con_.ReadKey()) == console::key::kYes) {
      StopHere(StopReason::kQuitConfirmed, StopPoint{nextSourceOffset, -1});
    }
    if (policy_.prompts == PromptStyle::kSplitter) {
      con_.RestoreRow(run_.messageRow);
    } else {
      con_.RestoreScreen();
    }
  }
};

}  // namespace

void MoveBlocks(files::Files& files, const Policy& policy, const Run& run, files::Where where) {
  Mover(files, policy, run, where).MoveAll();
}

}  // namespace transfer
