#include "installer/installer.h"
#include "platform/program.h"

// The installer reads no command-line argument.
extern const bool platform::kProgramReadsArgument = false;
void platform::Program(platform::Machine& pc, std::string_view) { installer::Run(pc); }
