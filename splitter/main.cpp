#include "splitter/splitter.h"

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, [](platform::Machine& pc, const std::string& argument) {
    splitter::Run(pc, argument);
  });
}
