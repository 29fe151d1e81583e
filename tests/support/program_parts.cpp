// What the programs that the tests run in-process add to the file services:
// they open files as the splitter does, in one host call once the folders on the way are known;
// none of them looks for an installed installer.
#include "platform/linux/drives/linux_dos.h"

const platform::DosParts platform::kProgramParts{nullptr, platform::OpenAsKnown};
