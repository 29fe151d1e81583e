// The start of either program as a Linux process.
#include "platform/linux/linux_machine.h"
#include "platform/program.h"

int main(int argc, char** argv) { return platform::RunProgram(argc, argv, platform::Program); }
