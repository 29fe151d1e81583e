#include "installer/installer.h"
#include "platform/program.h"

// The installer reads no command-line argument.
void platform::Program(platform::Machine& pc, std::string_view) { installer::Run(pc); }
