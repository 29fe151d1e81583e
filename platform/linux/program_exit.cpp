// The one exception of the Linux layers: the end of a program that a test runs in-process. The
// layers are built without exception support (nothing in them catches, and a program run as a
// process ends without unwinding); this file alone is built with it, so that the throw passes
// back through the program's frames to the test that catches it.
#include "platform/linux/linux_machine.h"

namespace platform {

void ThrowProgramExit(std::uint8_t code) { throw ProgramExit{code}; }

}  // namespace platform
