#pragma once
// A test's lambda as a program's clean-up routine. The lambda must outlive the hook.
#include "common/files/files.h"

namespace harness {

template <class Routine>
files::CleanupHook CleanupOf(Routine& routine) {
  return {[](void* r) { (*static_cast<Routine*>(r))(); }, &routine};
}

}  // namespace harness
