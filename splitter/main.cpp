#include "platform/program.h"
#include "splitter/splitter.h"

extern const bool platform::kProgramReadsArgument = true;
void platform::Program(platform::Machine& pc, std::string_view firstArgument) { splitter::Run(pc, firstArgument); }
