// The sums reader on any bytes: it takes a record only when every count in it agrees with its
// length and its own CRC, never reads past the bytes it was given, and what it takes is written
// back to exactly the same bytes.
#include <cstdint>
#include <vector>

#include "common/files/slice_sums.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes: ASan catches a read one byte beyond.
  const std::vector<std::uint8_t> bytes(data, data + size);
  files::SliceSums sums;
  const files::SumsFault fault = files::ParseSliceSums(bytes.data(), bytes.size(), sums);
  if (fault != files::SumsFault::kNone) return 0;

  FUZZ_CHECK(sums.sliceCount >= 1 && sums.sliceCount <= files::SliceSums::kMaxSlices);
  FUZZ_CHECK(!sums.fileName.empty() && sums.fileName.length() <= files::SliceSums::kFileNameRoom);
  std::int64_t total = 0;
  for (std::size_t i = 0; i < sums.sliceCount; ++i) {
    FUZZ_CHECK(sums.slices[i].size >= 0);
    total += sums.slices[i].size;
  }
  FUZZ_CHECK(total == sums.fileSize);
  FUZZ_CHECK(sums.SerializedSize() == size);
  std::vector<std::uint8_t> again(files::SliceSums::kMaxSize);
  again.resize(files::SerializeSliceSums(sums, again.data()));
  FUZZ_CHECK(again.size() == bytes.size());
  // The bytes after a short file name are the one thing a writer sets to 00 and a reader
  // ignores; with them as the input had them, every other byte is the same.
  bool unusedBytesZero = true;
  for (std::size_t i = 7 + sums.fileName.length(); i < 19; ++i) {
    unusedBytesZero = unusedBytesZero && bytes[i] == 0;
    again[i] = bytes[i];
  }
  FUZZ_CHECK(std::equal(again.begin(), again.end() - 4, bytes.begin()));
  if (unusedBytesZero) FUZZ_CHECK(again == bytes);
  return 0;
}
