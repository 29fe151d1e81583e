#include "installer/installer.h"

int main(int argc, char** argv) {
  // The installer reads no command-line argument.
  return platform::RunProgram(argc, argv, [](platform::Machine& pc, const std::string&) { installer::Run(pc); });
}
