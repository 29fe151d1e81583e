#include "splitter/splitter.h"
namespace splitter {
void Run(platform::Machine& pc, const ShortString&) { pc.Exit(0); }
}  // namespace splitter
