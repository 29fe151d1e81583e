#pragma once
// Small text operations on DOS paths and typed input.
#include "platform/short_string.h"

namespace files {

// Before the last backslash (without it); when there is none, the drive of a drive-relative path
// (C: of C:ARCHIVE.ZIP), else empty.
ShortString DirectoryPart(const ShortString& path);
// After the last backslash; when there is none, the path without its drive.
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
