#pragma once
// DOS buffered line input (int 21h AH=0Ah) on the text screen, as every host gives it: keys are
// echoed at the cursor keeping the cells' attributes, Backspace erases, Escape drops what was
// typed, Enter ends (its echo puts the cursor at column 0 of the next row, scrolling as DOS
// does), Ctrl-C ends the program with exit code 255, and a full line takes no more characters.
#include <cstdint>

#include "platform/machine.h"
#include "platform/short_string.h"

namespace platform {

// `waitKey` waits for the next key, as the host reads them (it may end the program, at the end
// of a script's input for one). Returns the cp437 bytes without the carriage return.
ShortString EditDosLine(Machine& pc, std::uint8_t maxChars, Keystroke (*waitKey)(Machine&));

}  // namespace platform
