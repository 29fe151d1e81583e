/*
 * Pins the 354-byte layout of the saved record and the rule for the file name it may carry.
 * Serialize and Parse are checked against fixed byte positions, then against each other, so a
 * matching mistake in both still shows. Texts are a length byte followed by a fixed room, which is
 * why later fields never move.
 */
#include <gtest/gtest.h>

#include "installer/install_backup.h"
#include "installer/names.h"

namespace {

using installer::InstallBackup;

TEST(InstallBackup, FieldsAtTheirOffsetsLittleEndian) {
  InstallBackup b;
  b.signature = {'Q', 'V', 'Z'};
  b.version = {'0', '5'};
  b.fileName = ShortString("ARCHIVE.ZIP");
  b.installName = ShortString("Jeux");
  b.diskIndex = 0x0102;
  b.diskCount = 0x0304;
  b.sliceOpen = 1;
  // Three blocks of 65535 bytes: the value needs more than 16 bits, so a narrowed field would fail
  // here.
  b.sliceOffset = 196605;      // 00 02 FF FD
  b.targetOffset = -2;
  b.fileSize = 3000000;        // C0 C6 2D 00
  b.destDir = ShortString("c:\\jeux\\");
  const auto bytes = b.Serialize();

  ASSERT_EQ(bytes.size(), 354u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "QVZ05");
  EXPECT_EQ(bytes[5], 11);
  EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 17), "ARCHIVE.ZIP");
  // The name's room runs from byte 6 to 17; its 11 characters end at 16, and the unused rest must
  // be zero.
  EXPECT_EQ(bytes[17], 0);  // after the last character
  EXPECT_EQ(bytes[18], 4);
  EXPECT_EQ(std::string(bytes.begin() + 19, bytes.begin() + 23), "Jeux");
  EXPECT_EQ(bytes[81], 0x02);
  EXPECT_EQ(bytes[82], 0x01);
  EXPECT_EQ(bytes[83], 0x04);
  EXPECT_EQ(bytes[84], 0x03);
  EXPECT_EQ(bytes[85], 1);
  EXPECT_EQ((std::array<int, 4>{bytes[86], bytes[87], bytes[88], bytes[89]}), (std::array<int, 4>{0xFD, 0xFF, 0x02, 0x00}));
  EXPECT_EQ((std::array<int, 4>{bytes[90], bytes[91], bytes[92], bytes[93]}), (std::array<int, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ((std::array<int, 4>{bytes[94], bytes[95], bytes[96], bytes[97]}), (std::array<int, 4>{0xC0, 0xC6, 0x2D, 0x00}));
  EXPECT_EQ(bytes[98], 8);
  EXPECT_EQ(std::string(bytes.begin() + 99, bytes.begin() + 107), "c:\\jeux\\");

  const InstallBackup back = InstallBackup::Parse(bytes);
  EXPECT_EQ(back.Serialize(), bytes);
  EXPECT_EQ(back.fileName, b.fileName);
  EXPECT_EQ(back.sliceOffset, 196605);
  EXPECT_EQ(back.targetOffset, -2);
  EXPECT_EQ(back.destDir, b.destDir);
}

TEST(InstallBackup, OverlongLengthBytesAreCutToTheirField) {
  std::array<std::uint8_t, InstallBackup::kSize> bytes{};
  // No valid signature is set, so Parse has to cut lengths without relying on one.
  bytes.fill('x');
  bytes[5] = 200;   // fileName: room 12
  // One more than the room, to catch an off-by-one in the cut.
  bytes[18] = 63;   // installName: room 62
  bytes[98] = 255;  // destDir: the whole field
  const InstallBackup b = InstallBackup::Parse(bytes);
  EXPECT_EQ(b.fileName.length(), 12);
  EXPECT_EQ(b.installName.length(), 62);
  EXPECT_EQ(b.destDir.length(), 255);
  // A text cut to its room is written back within that room.
  InstallBackup longer;
  longer.fileName = ShortString("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(longer.Serialize()[5], 12);
  // Uncut, the 13th character 'M' would land at 6 + 12 = 18, on installName's length byte.
  EXPECT_EQ(longer.Serialize()[18], 0);
}

TEST(BareFileName, OnlyANameInTheDestinationDirectory) {
  struct Case {
    const char* name;
    bool bare;
  };
  // A leading dot is accepted, but a name made only of dots is not; colons, both slashes and
  // control characters are refused too.
  constexpr Case kCases[] = {
      {"ARCHIVE.ZIP", true}, {"A", true},        {".PROFILE", true}, {"", false},
      {".", false},          {"..", false},      {"...", false},     {"C:X.ZIP", false},
      {"..\\X.ZIP", false},  {"DIR/X.ZIP", false}, {"X\x01.ZIP", false}, {"X\x7F", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(installer::IsBareFileName(ShortString(c.name)), c.bare) << c.name;
}

}  // namespace
