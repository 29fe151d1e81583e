// The splitter's run from start to end, and the pieces every step shares.
#include "splitter/splitter.h"

namespace splitter {

void Splitter::Copy(const ShortString& source, const ShortString& destination) {
  transfer::CopyVariant variant;
  variant.prompts = transfer::PromptStyle::kSplitter;
  variant.quitKeys = transfer::QuitKeys::kAnyKeyOpens;
  variant.buffer = copyBuffer;
  variant.context = this;
  // The lambdas capture nothing, so the Splitter reaches them through `context`, which must point
  // to this object for the whole copy.
  variant.checkIo = [](void* self, std::uint8_t result, const files::Action& action, const files::FileName& name) {
    static_cast<Splitter*>(self)->files.CheckIo(result, action, name);
  };
  variant.exitBanner = [](void* self, bool clearFirst) { static_cast<Splitter*>(self)->SplitterExitBanner(clearFirst); };
  transfer::CopyWithProgress(files, variant, source, destination);
}

void Splitter::AskForFloppy(const ShortString& text, std::int32_t number) {
  console.WriteColored(text, color::kFloppyPrompt);
  console.WriteNumberColored(number, color::kFloppyNumber);
  console.WriteLineColored(", puis enfoncez une touche."_k, color::kFloppyPrompt);
  // Escape never returns to the caller: the banner runs the clean-up and exits with code 0.
  if (console.ReadKey() == console::key::kEscape) SplitterExitBanner(false);
}

void Splitter::EraseCurrentLine() {
  console.SetCursorColumn(0);
  console.FillChars(console::kColumns, ' ');
  // Filling a whole row from column 0 carries the cursor to the next row: blanking row 10 ends on
  // row 11, so one step up returns to row 10.
  console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 1));
}

void Splitter::ErasePreviousLine() {
  console.SetCursorPos(0, static_cast<std::uint8_t>(console.cursorRow() - 1));
  console.FillChars(console::kColumns, ' ');
  console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 1));
}

void Run(platform::Machine& pc, std::string_view firstArgument) {
  Splitter tronsek(pc);
  tronsek.firstArgument = ShortString(firstArgument);
  // Measured on the original view, because a ShortString holds at most 255 characters and could
  // not show that the name was cut.
  tronsek.argumentFits = firstArgument.size() <= ShortString::kMaxLength;
  tronsek.StartupChecks();
  tronsek.ShowFileInformation();
  tronsek.ConfirmRun();
  tronsek.FillFloppies();
  // Comes before the sums, so a source that changed during the cut ends the run before they are
  // written.
  tronsek.CheckSourceUnchanged();
  tronsek.WriteSums();
  tronsek.files.Close(tronsek.sourceFile);  // read once from start to end
  tronsek.FinishScript();
  tronsek.SplitterExitBanner(false);
}

}  // namespace splitter
