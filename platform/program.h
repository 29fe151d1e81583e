#pragma once
// The entry of a program: each program defines it once (its main.cpp), and each host's own
// start-up makes the machine and calls it. `firstArgument` is the first command-line argument as
// DOS text (cp437, of any length: the program refuses one that does not fit its texts), empty when
// there is none. It never returns: the program ends through Machine::Exit.
#include <string_view>

#include "platform/machine.h"

namespace platform {

[[noreturn]] void Program(Machine& pc, std::string_view firstArgument);

// Whether the program reads its first argument; a host translates none for a program that does
// not (which then always receives "").
extern const bool kProgramReadsArgument;

}  // namespace platform
