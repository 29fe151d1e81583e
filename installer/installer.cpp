#include "installer/installer.h"
namespace installer {
void Run(platform::Machine& pc) { pc.Exit(0); }
}  // namespace installer
