#pragma once
// What tests may see of a machine beyond what a program sees: how many frames it drew.
#include <cstdint>

#include "platform/machine.h"

namespace platform {

struct MachineProbe {
  static std::uint64_t FramesDrawn(const Machine& pc) { return pc.frames_; }
};

}  // namespace platform
