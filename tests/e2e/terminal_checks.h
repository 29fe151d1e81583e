#pragma once
// What a person checks in a terminal around a program run: the terminal modes are those of
// before, the shell echoes what is typed, and the floppy in the box's drive.
#include <string>
#include <vector>

#include "e2e/tmux_pane.h"

namespace e2e {

// The terminal's modes as `stty -g` prints them in the pane's shell ("" when unreadable).
std::string TerminalModes(TmuxPane& pane);

// After a program ended: the same modes as `before`, the normal screen, the cursor shown, and a
// typed command echoed and run. Records failures with EXPECT.
void ExpectTerminalUsable(TmuxPane& pane, const std::string& before);

// Presses F12 or F11 until the status line under the screen shows floppy `number` in A:.
bool InsertFloppy(TmuxPane& pane, int number);

}  // namespace e2e
