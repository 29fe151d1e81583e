#pragma once
// What the compiled terminfo entry of a terminal says about placing the cursor, read as the
// terminal libraries read it: plain files, no library needed.

namespace platform {

enum class CursorAddressing { kYes, kNo, kUnknownTerminal };

// Looks the entry of `term` up in $TERMINFO, ~/.terminfo, $TERMINFO_DIRS and the system's folders
// (first found wins; "x/xterm" and "78/xterm" layouts) and tells whether it has `cup`. An entry
// that is missing or unreadable gives kUnknownTerminal.
CursorAddressing TerminfoCursorAddressing(const char* term);

}  // namespace platform
