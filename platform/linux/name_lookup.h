#pragma once
// Names compared as a FAT file system compares them: without regard to case, in code page 437,
// against a host folder whose names are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The upper-case form of a cp437 byte: a-z, and the accented letters that code page 437 holds
// in both cases (ç, ü, é, ä, å, æ, ö, ñ). Accented letters without a capital stay as they are,
// so "é" and "e" remain different names.
std::uint8_t FoldCp437(std::uint8_t byte);
bool SameName(std::string_view a, std::string_view b);

// The host spelling (UTF-8) of `name` (cp437) in the host folder: the exact spelling when it
// exists, otherwise the first entry, in byte order, that is the same name up to case. A name
// ending with dots also matches the entry without them ("LISEZMOI." is LISEZMOI), as on FAT.
// Host entries that are not valid UTF-8 or have no cp437 form are never matched.
std::optional<std::string> LookUpName(const std::string& folder, std::string_view name);

// The name a new entry gets: the spelling it was given, without trailing dots, in UTF-8.
std::string NewHostName(std::string_view name);

}  // namespace platform
