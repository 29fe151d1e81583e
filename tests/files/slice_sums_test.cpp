// The sums file: its bytes, and a reader that takes nothing but a whole, undamaged record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/slice_sums.h"
#include "platform/crc32c.h"

namespace files {
namespace {

// A valid three-slice record to start from: the sizes add up to the file size (1300000 + 1457664 +
// 242336 = 3000000), which parsing demands.
SliceSums Sample(std::string_view originalName = "") {
  SliceSums sums;
  sums.fileName = "ARCHIVE.ZIP"_t;
  sums.fileSize = 3000000;
  sums.sliceCount = 3;
  sums.slices[0] = {1300000, 0x11223344};
  sums.slices[1] = {1457664, 0xA5A5A5A5};
  sums.slices[2] = {242336, 0x00000001};
  sums.originalName = ShortString(originalName);
  sums.cut = 0xC0FFEE01;
  // Called once the slices are set, because the file's CRC is worked out from their sizes and
  // CRCs.
  sums.Complete();
  return sums;
}

std::vector<std::uint8_t> Bytes(const SliceSums& sums) {
  // The serializer gets only a pointer, so the buffer has room for the largest record and is then
  // cut to the length returned.
  std::vector<std::uint8_t> out(SliceSums::kMaxSize);
  out.resize(SerializeSliceSums(sums, out.data()));
  return out;
}

// Built from iterators, so zero bytes inside the record do not end the string.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The record's own CRC written again after a change, so that only the change is judged.
void Reseal(std::vector<std::uint8_t>& bytes) {
  // Needs at least four bytes, or the subtraction wraps round. The last four hold the CRC of all
  // that precede them, lowest byte first.
  const std::size_t end = bytes.size() - 4;
  const std::uint32_t crc = platform::Crc32cPlain(0, bytes.data(), end);
  for (std::size_t i = 0; i < 4; ++i) bytes[end + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Pins the layout byte by byte. The fixed fields take 34 bytes; the original name follows them,
// then eight bytes per slice, then the record's own CRC.
TEST(SliceSumsRecord, BytesOfARecord) {
  const SliceSums sums = Sample("Données 2024.zip");
  const auto bytes = Bytes(sums);
  std::string expected = "TSUM02";
  expected += '\x0B';
  // The 11-character name is padded with a zero to fill its 12-byte field.
  expected += "ARCHIVE.ZIP" + std::string(1, '\0');
  expected += std::string("\xC0\xC6\x2D\x00", 4);  // 3000000
  expected += std::string("\x03\x00", 2);
  for (int i = 0; i < 4; ++i) expected += static_cast<char>(sums.fileCrc >> (8 * i));
  // 17 bytes for 16 characters, as é takes two in UTF-8. The cut's four bytes stand between this
  // length and the name itself.
  expected += '\x11';
  expected += std::string("\x01\xEE\xFF\xC0", 4);
  expected += "Données 2024.zip";
  expected += std::string("\x20\xD6\x13\x00\x44\x33\x22\x11", 8);  // 1300000, 11223344h
  expected += std::string("\x00\x3E\x16\x00\xA5\xA5\xA5\xA5", 8);
  expected += std::string("\xA0\xB2\x03\x00\x01\x00\x00\x00", 8);
  // The four extra bytes are the record's CRC, checked by the parse below rather than compared
  // here.
  ASSERT_EQ(bytes.size(), expected.size() + 4);
  EXPECT_EQ(Text(bytes).substr(0, expected.size()), expected);

  SliceSums back;
  ASSERT_EQ(ParseSliceSums(bytes.data(), bytes.size(), back), SumsFault::kNone);
  EXPECT_EQ(back.fileName.view(), "ARCHIVE.ZIP");
  EXPECT_EQ(back.originalName.view(), "Données 2024.zip");
  EXPECT_EQ(back.fileSize, 3000000);
  ASSERT_EQ(back.sliceCount, 3);
  EXPECT_EQ(back.slices[1].size, 1457664);
  EXPECT_EQ(back.slices[2].crc, 1u);
  EXPECT_EQ(back.fileCrc, sums.fileCrc);
  EXPECT_EQ(back.cut, 0xC0FFEE01u);
}

TEST(SliceSumsRecord, TheWholeFileSumIsTheSumOfItsSlices) {
  std::vector<std::uint8_t> file(5000);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 31 + 7);
  SliceSums sums;
  sums.fileName = "A.BIN"_t;
  sums.fileSize = 5000;
  sums.sliceCount = 3;
  sums.slices[0] = {1000, platform::Crc32c(0, file.data(), 1000)};
  // An empty slice has CRC 0 and must leave the combined sum unchanged.
  sums.slices[1] = {0, 0};
  // Each slice's CRC starts again from 0, so Complete() has to join independent sums without
  // seeing the file's bytes.
  sums.slices[2] = {4000, platform::Crc32c(0, file.data() + 1000, 4000)};
  sums.Complete();
  EXPECT_EQ(sums.fileCrc, platform::Crc32c(0, file.data(), file.size()));
}

TEST(SliceSumsRecord, TheLargestRecordIsReadBack) {
  SliceSums sums;
  sums.fileName = "BIG.DAT"_t;
  sums.sliceCount = SliceSums::kMaxSlices;
  // The index serves as the CRC, so the last entry read back shows that the whole table was kept
  // in order.
  for (std::size_t i = 0; i < sums.sliceCount; ++i) sums.slices[i] = {1457664, static_cast<std::uint32_t>(i)};
  sums.fileSize = 1457664 * SliceSums::kMaxSlices;
  // 255 is the most that the one-byte name length can state.
  sums.originalName = ShortString(std::string(255, 'n'));
  sums.Complete();
  const auto bytes = Bytes(sums);
  EXPECT_EQ(bytes.size(), SliceSums::kMaxSize);
  SliceSums back;
  ASSERT_EQ(ParseSliceSums(bytes.data(), bytes.size(), back), SumsFault::kNone);
  EXPECT_EQ(back.slices[255].crc, 255u);
}

// Changes left unsealed show which checks come before the CRC: a foreign signature or a wrong
// length is reported as such, not as damage. Faults in the contents need Reseal, or the stale CRC
// would be reported first. For example, b[19] ^= 1 makes the file size 3000001 while the slices
// still total 3000000.
TEST(SliceSumsRecord, RefusedRecords) {
  using Change = void (*)(std::vector<std::uint8_t>&);
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    Change change;
    SumsFault fault;
  };
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }, SumsFault::kWrongSize},
      {"truncated by one byte", [](auto& b) { b.pop_back(); }, SumsFault::kWrongSize},
      {"cut after its header", [](auto& b) { b.resize(SliceSums::kHeaderSize); }, SumsFault::kWrongSize},
      {"one byte too many", [](auto& b) { b.push_back(0); }, SumsFault::kWrongSize},
      {"beyond the largest record", [](auto& b) { b.resize(SliceSums::kMaxSize + 1); }, SumsFault::kWrongSize},
      {"another file's bytes", [](auto& b) { b[0] = 'P'; b[1] = 'K'; }, SumsFault::kForeign},
      {"a lower-case signature", [](auto& b) { b[0] = 't'; }, SumsFault::kForeign},
      {"a later version", [](auto& b) { b[5] = '3'; Reseal(b); }, SumsFault::kOtherVersion},
      // The first version names no cut: its sets may carry an earlier cut's sums.
      {"the first version", [](auto& b) { b[5] = '1'; Reseal(b); }, SumsFault::kOtherVersion},
      {"a slice count that is not the length", [](auto& b) { b[23] = 4; Reseal(b); }, SumsFault::kWrongSize},
      {"a count beyond 256", [](auto& b) { b[23] = 0x01; b[24] = 0x01; }, SumsFault::kWrongSize},
      {"a name length beyond the record", [](auto& b) { b[29] = 200; }, SumsFault::kWrongSize},
      {"a flipped bit in a slice's sum", [](auto& b) { b[SliceSums::kHeaderSize + 12] ^= 0x10; }, SumsFault::kDamaged},
      {"a flipped bit in its own sum", [](auto& b) { b.back() ^= 0x80; }, SumsFault::kDamaged},
      {"slices that do not add up to the file", [](auto& b) { b[19] ^= 1; Reseal(b); }, SumsFault::kContents},
      {"a negative slice size", [](auto& b) { b[SliceSums::kHeaderSize + 3] = 0x80; Reseal(b); }, SumsFault::kContents},
      {"no file name", [](auto& b) { b[6] = 0; Reseal(b); }, SumsFault::kContents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each case, since the change is made in place. Its empty original name
    // puts the slice table right at kHeaderSize, where the offsets above expect it.
    auto bytes = Bytes(Sample());
    c.change(bytes);
    SliceSums out;
    EXPECT_EQ(ParseSliceSums(bytes.data(), bytes.size(), out), c.fault);
  }
}

TEST(SliceSumsRecord, NamedAfterTheFile) {
  EXPECT_EQ(SumsFileName("ARCHIVE.ZIP"_t).view(), "ARCHIVE.SUM");
  EXPECT_EQ(SumsFileName("DONNEES"_t).view(), "DONNEES.SUM");
  // The name is cut at its first dot, not its last, and its case is kept.
  EXPECT_EQ(SumsFileName("a.tar.gz"_t).view(), "a.SUM");
}

}  // namespace
}  // namespace files
