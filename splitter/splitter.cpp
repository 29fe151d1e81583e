// The splitter's run from start to end, and the pieces every step shares.
#include "splitter/splitter.h"

namespace splitter {

void Splitter::Copy(const ShortString& source, const ShortString& destination) {
  transfer::CopyVariant variant;
  variant.installer = false;
  variant.buffer = copyBuffer.data();
  variant.bufferSize = copyBufferSize;
  variant.checkIo = [this](std::uint8_t result, const ShortString& action, const ShortString& fileName) {
    files.CheckIo(result, action, fileName);
  };
  variant.exitBanner = [this](bool clearFirst) { SplitterExitBanner(clearFirst); };
  transfer::CopyWithProgress(files, variant, source, destination);
}

void Run(platform::Machine& pc, const ShortString& firstArgument) {
  Splitter tronsek(pc);
  tronsek.firstArgument = firstArgument;
  tronsek.StartupChecks();
  tronsek.ShowFileInformation();
  tronsek.RunSlicing();
}

}  // namespace splitter
