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

// What a host tells of the program before it runs it: its version and its help. UTF-8.
struct ProgramInfo {
  const char* version;  // the title and version of the exit banner ("Tronsek v0.5.1")
  const char* help;     // the usage text: arguments, settings, keys, exit codes
};
extern const ProgramInfo kProgramInfo;

}  // namespace platform
