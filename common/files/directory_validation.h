#pragma once
#include "platform/short_string.h"

namespace files {

// Empty when `path` is a full DOS path of short names (drive, colon, backslash, 8.3 names each
// closed by a backslash), otherwise the French reason.
ShortString ValidateDirectory(const ShortString& path);

}  // namespace files
