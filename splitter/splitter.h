#pragma once
#include "common/short_string.h"
#include "platform/machine.h"

namespace splitter {
// The whole run of the splitter on one machine; ends through Machine::Exit.
[[noreturn]] void Run(platform::Machine& pc, const ShortString& firstArgument);
}  // namespace splitter
