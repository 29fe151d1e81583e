#pragma once
// Checks and forms of the names the installer takes from its data files and from DOS.
#include "platform/short_string.h"

namespace installer {

// The name of the rebuilt file comes from a file on the floppy and names a file created in the
// destination directory: it must be a bare name there. False for an empty name, a name holding
// a drive colon, a backslash, a slash, a control byte, a wildcard or another character no DOS
// name holds (* ? " < > | + = ; , [ ]), a name made only of dots, and a device's name with or
// without an extension (NUL, CON, AUX, PRN, COM1-9, LPT1-9, CLOCK$); false also, in any case,
// for the names the installer gives its own files in the destination (the record, its copy of
// itself, the script): a rebuilt file of one of these names would be deleted or taken for them.
bool IsBareFileName(const ShortString& name);

// A path on a floppy (platform::Dos::OnFloppy), where the slices come from, is never the
// destination, nor the place of a record to resume (which would make it the destination), nor
// the file rebuilt (which could be the image of a floppy).
inline constexpr StoredText kFloppyDestinationText = "Une disquette ne peut pas être la destination"_k;

// The form DOS changes into: "C:\JEUX\" becomes "C:\JEUX"; a root such as "C:\" keeps its
// backslash.
ShortString WithoutTrailingBackslash(const ShortString& path);

}  // namespace installer
