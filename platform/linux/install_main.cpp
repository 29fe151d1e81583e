// The installer as a Linux process: the file services alone, with none of the splitter's pieces
// (the installer travels on the first floppy and carries only what it uses).
#include "platform/linux/drives/linux_dos.h"
#include "platform/linux/linux_machine.h"
#include "platform/program.h"

const platform::DosParts platform::kProgramParts{};

int main(int argc, char** argv) { return platform::RunProgram(argc, argv, platform::Program); }
