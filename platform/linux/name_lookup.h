#pragma once
// Names compared as a FAT file system compares them: without regard to case, in code page 437,
// against a host folder whose names are UTF-8.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/cp437_case.h"

namespace platform {

// The aliases given out in one run, keyed by the host path of their entries. Numbers go to long
// names in byte order, so a long name added to a folder could otherwise take the number of one
// the program already holds: remembered, a path the program was given keeps leading to the same
// file.
using AliasMemory = std::map<std::string, std::string>;

// Names equal up to case (FoldCp437, cp437_case.h).
bool SameName(std::string_view a, std::string_view b);

// The host spelling (UTF-8) of `name` (cp437) in the host folder: the exact spelling when it
// exists, otherwise the first entry, in byte order, that is the same name up to case. A name
// ending with dots also matches the entry without them ("LISEZMOI." is LISEZMOI), as on FAT.
// Host entries that are not valid UTF-8 or have no cp437 form are matched by their alias alone.
// Last, a name that is the 8.3 alias of a long entry (short_names.h) finds that entry:
// MYBACK~1.GZ opens my_backup_archive.tar.gz. With `memory`, an alias once seen keeps naming
// the same entry (see AliasMemory). A folder that cannot be read finds nothing, and `error`, when
// given, receives the DOS error for that failure (too many open files, access denied): it is
// left as it was when the name is simply not there.
std::optional<std::string> LookUpName(const std::string& folder, std::string_view name, AliasMemory* memory = nullptr,
                                      std::uint8_t* error = nullptr);

// The name the programs see for the entry `hostName` (UTF-8) of the host folder: the name itself
// when it is a short one, otherwise its alias among the folder's entries (cp437). When the folder
// cannot be read, `error` (when given) receives the DOS error, as for LookUpName.
std::string DosNameOf(const std::string& folder, const std::string& hostName, AliasMemory* memory = nullptr,
                      std::uint8_t* error = nullptr);

// The name a new entry gets: the spelling it was given, without trailing dots, in UTF-8.
std::string NewHostName(std::string_view name);

}  // namespace platform
