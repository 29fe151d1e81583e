#pragma once
// The exit banner both programs end with: the name and version on one line, then who made the
// program, where to write and where the sources are (build settings).
#include "common/console/console.h"
#include "platform/short_string.h"

namespace console {

void WriteBanner(Console& console, const ShortString& name, const ShortString& version);

}  // namespace console
