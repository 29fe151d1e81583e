// Appended blocks held back until they complete an aligned piece: what goes out when, what a
// failure or a full host does to them, and that a floppy drive holding another floppy is never
// given them.
#include "fat12_fixture.h"

namespace {

using namespace fat12_test;

constexpr std::size_t kFloppy = 1474560;
constexpr std::uint64_t kDataStart = 33 * 512;  // of a 1.44 MB floppy
constexpr std::uint64_t kRootSector = 19 * 512;
constexpr std::uint64_t kPiece = 256 * 1024;

std::string Blank() {
  support::MemoryMedium m(std::string(kFloppy, '\0'));
  EXPECT_EQ(fat12::Format(m, fat12::k1440K, 0x12345678), 0);
  return m.bytes();
}

std::unique_ptr<fat12::Volume> Mounted(std::unique_ptr<support::MemoryMedium> medium) {
  std::unique_ptr<fat12::Volume> v;
  EXPECT_EQ(fat12::Volume::Mount(std::move(medium), v), 0);
  return v;
}

// What a fresh mount of the medium's bytes finds in the file.
std::string OnMedium(const support::MemoryMedium& m, const fat12::Volume::Path& path) {
  auto again = Mounted(std::make_unique<support::MemoryMedium>(m.bytes()));
  return again == nullptr ? "" : GetFile(*again, path);
}

std::size_t DataWrites(const support::MemoryMedium& m) {
  return static_cast<std::size_t>(std::count_if(m.writes.begin(), m.writes.end(), [](const auto& w) { return w.offset >= kDataStart; }));
}

TEST(Fat12HeldWrites, BlocksGoOutInPiecesEndingOnQuarterMebibytesUnlessTheHostIsFull) {
  const std::string data = Pattern(1000000, 21);
  for (bool hostFull : {false, true}) {
    SCOPED_TRACE(hostFull ? "a full host disk" : "room on the host");
    auto medium = std::make_unique<support::MemoryMedium>(Blank());
    support::MemoryMedium& m = *medium;
    if (hostFull) m.room = 0;
    auto v = Mounted(std::move(medium));
    const std::int64_t freeBefore = v->FreeBytes();
    int file = -1;
    ASSERT_EQ(v->Create({"slice.001"}, false, file), 0);
    std::uint32_t at = 0, done = 0;
    while (at < data.size()) {
      const std::size_t dataWrites = DataWrites(m);
      const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(65535, data.size() - at));
      ASSERT_EQ(v->Write(file, at, data.data() + at, count, done), 0);
      ASSERT_EQ(done, count);
      at += count;
      // The program sees its bytes and the room they take, whether or not they went out.
      std::uint32_t size = 0;
      ASSERT_EQ(v->Size(file, size), 0);
      EXPECT_EQ(size, at);
      EXPECT_EQ(v->FreeBytes(), freeBefore - static_cast<std::int64_t>((at + 511) / 512 * 512));
      if (hostFull) {
        EXPECT_EQ(DataWrites(m), dataWrites + 1) << "a block held back with no room on the host";
      }
    }
    std::size_t entryWrites = 0;
    for (const auto& w : m.writes) {
      if (w.offset >= kDataStart && !hostFull) {
        EXPECT_EQ((w.offset + w.bytes.size()) % kPiece, 0u) << w.offset;
      }
      if (w.offset == kRootSector) ++entryWrites;
    }
    // The entry is written when the file is made, then once a piece rather than once a block.
    if (!hostFull) {
      EXPECT_LE(entryWrites, 1 + data.size() / kPiece + 1);
    }
    // Before the close, the last piece is still held unless nothing could be.
    EXPECT_EQ(OnMedium(m, {"SLICE.001"}).size() == data.size(), hostFull);
    ASSERT_EQ(v->Close(file), 0);
    EXPECT_TRUE(OnMedium(m, {"SLICE.001"}) == data);
  }
}

TEST(Fat12HeldWrites, WhatEndsTheHoldingWritesThemOrDropsThem) {
  struct Case {
    const char* what;
    bool swappable;  // a floppy drive rather than an image file
    std::uint8_t (*end)(fat12::Volume&, int file);
    std::uint8_t gives;
    std::size_t kept;  // of the 60000 bytes written, what the medium holds then
    bool untouched;    // nothing at all written to the medium
  };
  constexpr std::uint8_t kNotReady = 152;
  const Case cases[] = {
      {"read back", false, [](fat12::Volume& v, int f) {
         char byte = 0;
         std::uint32_t done = 0;
         return v.Read(f, 59999, &byte, 1, done);
       }, 0, 60000, false},
      {"committed", false, [](fat12::Volume& v, int) { return v.Flush(); }, 0, 60000, false},
      {"another file made", false, [](fat12::Volume& v, int) { return PutFile(v, {"other.txt"}, "other"); }, 0, 60000, false},
      {"cut inside them", false, [](fat12::Volume& v, int f) { return v.Truncate(f, 50000); }, 0, 50000, false},
      {"cut before them", true, [](fat12::Volume& v, int f) { return v.Truncate(f, 0); }, 0, 0, false},
      {"closed", true, [](fat12::Volume& v, int f) { return v.Close(f); }, 0, 60000, false},
      {"closed on an image out of the drive", false, [](fat12::Volume& v, int f) { return v.Close(f, false); }, 0, 60000, false},
      {"closed while the drive holds another floppy", true, [](fat12::Volume& v, int f) { return v.Close(f, false); },
       kNotReady, 0, true},
  };
  const std::string data = Pattern(60000, 22);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto medium = std::make_unique<support::MemoryMedium>(Blank());
    support::MemoryMedium& m = *medium;
    m.swappable = c.swappable;
    auto v = Mounted(std::move(medium));
    int file = -1;
    ASSERT_EQ(v->Create({"held.bin"}, false, file), 0);
    std::uint32_t done = 0;
    for (std::uint32_t at = 0; at < data.size(); at += 20000) ASSERT_EQ(v->Write(file, at, data.data() + at, 20000, done), 0);
    const std::size_t writes = m.writes.size();
    EXPECT_EQ(OnMedium(m, {"HELD.BIN"}), "") << "held bytes went out before anything asked for them";
    EXPECT_EQ(c.end(*v, file), c.gives);
    EXPECT_TRUE(OnMedium(m, {"HELD.BIN"}) == data.substr(0, c.kept));
    if (c.kept == 0) {
      EXPECT_EQ(DataWrites(m), 0u) << "bytes dropped were written";
    }
    if (c.untouched) {
      EXPECT_EQ(m.writes.size(), writes) << "another floppy was written";
    }
  }
}

TEST(Fat12HeldWrites, APieceThatFailsFailsTheBlockThatCompletedItAndItsRetryWritesItAll) {
  const std::string data = Pattern(400000, 23);
  auto medium = std::make_unique<support::MemoryMedium>(Blank());
  support::MemoryMedium& m = *medium;
  auto v = Mounted(std::move(medium));
  int file = -1;
  ASSERT_EQ(v->Create({"retry.bin"}, false, file), 0);
  std::uint32_t at = 0, done = 0;
  bool failed = false;
  while (at < data.size()) {
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(65535, data.size() - at));
    const std::size_t writes = m.writes.size();
    if (!failed && at + count + kDataStart > kPiece) m.failWith = EIO;  // the block that completes the first piece
    const std::uint8_t e = v->Write(file, at, data.data() + at, count, done);
    if (m.failWith != 0) {
      EXPECT_NE(e, 0);
      EXPECT_EQ(done, 0u);
      EXPECT_EQ(m.writes.size(), writes);
      std::uint32_t size = 0;
      ASSERT_EQ(v->Size(file, size), 0);
      EXPECT_EQ(size, at) << "the failed block counted, or the blocks before it were lost";
      m.failWith = 0;
      failed = true;
      continue;  // the same block again
    }
    ASSERT_EQ(e, 0);
    ASSERT_EQ(done, count);
    at += count;
  }
  EXPECT_TRUE(failed);
  ASSERT_EQ(v->Close(file), 0);
  EXPECT_TRUE(OnMedium(m, {"RETRY.BIN"}) == data);
}

}  // namespace
