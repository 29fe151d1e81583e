// How fast the checksum runs on the blocks the copy loops move: the host's code and the plain
// table code, each over 64 KiB blocks already in the cache, next to a copy of the same block.
//
//   build/crc32c_speed [MiB]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crc32c.h"

namespace {

template <typename Work>
double GibPerSecond(std::size_t blocks, std::size_t blockSize, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < blocks; ++i) work();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return static_cast<double>(blocks * blockSize) / took.count() / (1024.0 * 1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const std::size_t blockSize = 65536;
  const std::size_t blocks = mib * 16;
  std::vector<unsigned char> block(blockSize), copy(blockSize);
  for (std::size_t i = 0; i < blockSize; ++i) block[i] = static_cast<unsigned char>(i * 7919 >> 3);
  volatile std::uint32_t sink = 0;
  std::uint32_t crc = 0;
  const double fast = GibPerSecond(blocks, blockSize, [&] { crc = platform::Crc32c(crc, block.data(), blockSize); });
  sink = crc;
  const double plain = GibPerSecond(blocks / 8 + 1, blockSize, [&] { crc = platform::Crc32cPlain(crc, block.data(), blockSize); });
  sink = crc;
  const double moved = GibPerSecond(blocks, blockSize, [&] {
    std::memcpy(copy.data(), block.data(), blockSize);
    block[0] = copy[1];
  });
  (void)sink;
  std::printf("64 KiB blocks: host code %.2f GiB/s, plain table %.2f GiB/s, memcpy %.2f GiB/s\n", fast, plain, moved);
  return 0;
}
