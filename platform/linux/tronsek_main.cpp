// The splitter as a Linux process, with its pieces of the file services: the installer it
// copies onto the first floppy, and the files it opens again and again in one host call.
#include "platform/linux/drives/linux_dos.h"
#include "platform/linux/linux_machine.h"
#include "platform/program.h"

const platform::DosParts platform::kProgramParts{platform::InstalledCompanion, platform::OpenAsKnown};

int main(int argc, char** argv) { return platform::RunProgram(argc, argv, platform::Program); }
