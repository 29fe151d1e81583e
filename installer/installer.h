#pragma once
#include "platform/machine.h"

namespace installer {
// The whole run of the installer on one machine; ends through Machine::Exit.
[[noreturn]] void Run(platform::Machine& pc);
}  // namespace installer
