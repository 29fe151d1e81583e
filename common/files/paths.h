#pragma once
// Small text operations on DOS paths and typed input.
#include "common/short_string.h"

namespace files {

// Before the last backslash (without it); empty when there is none.
ShortString DirectoryPart(const ShortString& path);
// After the last backslash; the whole path when there is none.
ShortString NamePart(const ShortString& path);
// Before the first dot of the whole text; the whole text when there is none.
ShortString StripExtension(const ShortString& name);
// Drops leading and trailing 00h, 09h, 20h and FFh bytes, in place.
void TrimBlanks(ShortString& text);
// a-z to A-Z in place; every other byte stays.
void UpperCase(ShortString& text);
// Appends a default extension to a name whose last part has no dot (a lone dot when the
// extension is empty); only the first 4 characters of the extension count.
void AddDefaultExtension(ShortString& name, const ShortString& defaultExtension);
// The slice counter: the number in decimal with "0" in front up to three characters.
ShortString SliceCounter(std::uint32_t index);

}  // namespace files
