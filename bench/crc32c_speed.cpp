// How fast the checksum runs on the blocks the copy loops move: each code the host has, and the
// plain table code, over 64 KiB blocks already in the cache and over the copy loops' own blocks
// (65535 bytes, at an odd address), next to a copy of the same block.
//
//   build/crc32c_speed [MiB]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crc32c.h"
#include "platform/linux/crc32c_hardware.h"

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
  using platform::host::Crc32cCode;
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const std::size_t blockSize = 65536;
  const std::size_t blocks = mib * 16;
  std::vector<unsigned char> block(blockSize + 1), copy(blockSize);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7919 >> 3);
  volatile std::uint32_t sink = 0;
  std::uint32_t crc = 0;
  const Crc32cCode here = platform::host::Crc32cCodeHere();
  // A first pass untimed: the first figure would otherwise carry the CPU's climb to its clock.
  GibPerSecond(blocks / 4 + 1, blockSize, [&] { crc = platform::Crc32c(crc, block.data(), blockSize); });
  const char* const names[] = {"plain table", "crc32 chains", "with 256-bit folding"};
  for (int code = static_cast<int>(here); code >= 0; --code) {
    const auto by = static_cast<Crc32cCode>(code);
    const std::size_t runs = by == Crc32cCode::kTable ? blocks / 16 + 1 : blocks;
    const double whole = GibPerSecond(runs, blockSize, [&] { crc = platform::host::Crc32cBy(by, crc, block.data(), blockSize); });
    sink = crc;
    const double odd = GibPerSecond(runs, blockSize - 1, [&] { crc = platform::host::Crc32cBy(by, crc, block.data() + 1, blockSize - 1); });
    sink = crc;
    std::printf("%-21s %6.2f GiB/s on 64 KiB blocks, %6.2f GiB/s on 65535 bytes at an odd address%s\n", names[code],
                whole, odd, by == here ? " (Crc32c)" : "");
  }
  const double moved = GibPerSecond(blocks, blockSize, [&] {
    std::memcpy(copy.data(), block.data(), blockSize);
    block[0] = copy[1];
  });
  (void)sink;
  std::printf("memcpy                %6.2f GiB/s on 64 KiB blocks\n", moved);
  return 0;
}
