#pragma once
// What the parts of the DOS host share: the options a machine is made from, the DOS services
// object, and the state that the interrupt handlers (handlers.S) leave for the C++ code.
#include <cstdint>

#include "platform/machine.h"

namespace platform {

struct MachineOptions {
  bool keysFromFile = false;    // standard input is a file: its bytes are key codes
  bool screenToFile = false;    // standard output is a file: the final screen goes there
};

// The DOS services of the real DOS: every call is an int 21h.
class RealDos final : public Dos {
 public:
  RealDos() = default;
};

// Writes the screen out when it changed, before a DOS service that may take a while (a floppy
// that spins up, a slow disk): what the program wrote last ("- Lit la disquette -") is on the
// screen meanwhile, as it was on a PC whose programs wrote to text memory directly.
void PresentBeforeService();

}  // namespace platform

extern "C" {
// 0100h + the code (DI low byte) of a critical error seen since it was last cleared; 0: none.
extern volatile std::uint16_t DosCriticalError;
// Set by the int 1Bh handler when Ctrl-Break was pressed.
extern volatile std::uint8_t DosBreakSeen;
void DosInstallHandlers();
void DosRestoreHandlers();
// Called by the int 23h handler: ends the program as on Ctrl-Break.
[[noreturn]] void DosBreakEnd();
}
