// The two keyboard operations: a key waiting or not, and the next key as one byte.
#include "common/console/console.h"

namespace console {

bool Console::KeyAvailable() { return pc_.KeyAvailable(); }

// A key without a character gets its scan code with bit 7 set, so one byte tells every key the
// programs test; a character typed with a code from 80h up reads the same.
std::uint8_t Console::ReadKey() { return platform::KeyCodeOf(pc_.ReadKey()); }

}  // namespace console
