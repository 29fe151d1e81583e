#pragma once
// Checks and forms of the names the installer takes from its data files and from DOS.
#include "platform/short_string.h"

namespace installer {

// The name of the rebuilt file comes from a file on the floppy and names a file created in the
// destination directory: it must be a bare name there. False for an empty name, a name holding
// a drive colon, a backslash, a slash or a control byte, and a name made only of dots.
bool IsBareFileName(const ShortString& name);

// The form DOS changes into: "C:\JEUX\" becomes "C:\JEUX"; a root such as "C:\" keeps its
// backslash.
ShortString WithoutTrailingBackslash(const ShortString& path);

}  // namespace installer
