// DOS buffered line input (int 21h AH=0Ah) on the text screen, as every host gives it: keys are
// echoed at the cursor keeping the cells' attributes, Backspace erases, Escape drops what was
// typed, Enter ends (its echo puts the cursor at column 0 of the next row, scrolling as DOS
// does), Ctrl-C ends the program with exit code 255, and a full line takes no more characters.
#include "platform/machine.h"
#include "platform/teletype.h"

namespace platform {

ShortString Machine::ReadLine(std::uint8_t maxChars) {
  HostBeforeWait();
  Present(true);
  HostWaiting();
  ShortString line;
  auto eraseLast = [this, &line] {
    // A control byte was echoed as two cells (^I).
    int cells = line[line.length() - 1] < 0x20 ? 2 : 1;
    line.SetLength(line.length() - 1);
    while (cells-- > 0) {
      // Back one cell, across a row boundary too, and blank it keeping its attribute.
      if (video.cursorRow >= Video::kRows) { video.cursorRow = Video::kRows - 1; video.cursorColumn = Video::kColumns; }
      if (video.cursorColumn > 0) {
        --video.cursorColumn;
      } else if (video.cursorRow > 0) {
        --video.cursorRow;
        video.cursorColumn = Video::kColumns - 1;
      }
      video.memory[video.cursorRow * 160u + video.cursorColumn * 2u] = ' ';
    }
    teletype::SyncCursor(video);
  };
  for (;;) {
    Keystroke key = WaitKey();
    std::uint8_t c = key.character;
    if (c == 0x0D) break;
    if (c == 0x03) Exit(255);  // DOS ends the program on Ctrl-C during line input
    if (c == 0x08) {
      if (!line.empty()) eraseLast();
    } else if (c == 0x1B) {
      while (!line.empty()) eraseLast();  // Escape drops what was typed
    } else if (c != 0 && line.length() < maxChars) {
      // Kept as DOS keeps them, control bytes too (Tab): the program's own checks judge them.
      // A control byte is echoed as ^ and its letter.
      line.Append(c);
      if (c < 0x20) teletype::Put(video, '^');
      teletype::Put(video, c < 0x20 ? static_cast<std::uint8_t>(c + 0x40) : c);
    }
    // Other keys (extended keys, a full line) are ignored.
    // Drawn at once: a throttled draw could leave the last keys typed unseen while the next
    // wait blocks.
    Present(true);
  }
  WriteStandardOutput("\r\n");
  return line;
}

}  // namespace platform
