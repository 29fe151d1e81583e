// The FAT12 volume against damage: images that are not sane give DOS errors and are never
// written, and a program killed after any write of a change leaves the other files whole.
#include "fat12_fixture.h"

namespace {

using namespace fat12_test;
using Path = fat12::Volume::Path;

constexpr std::size_t kFloppy = 1474560;

// A formatted 1.44 MB image in memory with FILE.BIN (clusters 2-4, 1536 bytes), DIR\IN.TXT
// (DIR at cluster 5, IN.TXT at 6) and ROOT.TXT (cluster 7).
std::string Built() {
  static const std::string image = [] {
    auto medium = std::make_unique<support::MemoryMedium>(std::string(kFloppy, '\0'));
    support::MemoryMedium* m = medium.get();
    EXPECT_EQ(fat12::Format(*m, fat12::k1440K, 0x12345678), 0);
    std::unique_ptr<fat12::Volume> v;
    EXPECT_EQ(fat12::Volume::Mount(std::move(medium), v), 0);
    EXPECT_EQ(PutFile(*v, {"file.bin"}, Pattern(1536, 1)), 0);
    EXPECT_EQ(v->MakeDirectory({"dir"}), 0);
    EXPECT_EQ(PutFile(*v, {"dir", "in.txt"}, "inside"), 0);
    EXPECT_EQ(PutFile(*v, {"root.txt"}, "root"), 0);
    return m->bytes();
  }();
  return image;
}

constexpr std::size_t kFat = 512, kSecondFat = 512 * 10, kRoot = 512 * 19;

void SetFat(std::string& image, unsigned cluster, unsigned value) {
  for (std::size_t fat : {kFat, kSecondFat}) {
    std::size_t at = fat + cluster + cluster / 2;
    unsigned pair = static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1]) << 8;
    pair = cluster & 1 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | value;
    image[at] = static_cast<char>(pair);
    image[at + 1] = static_cast<char>(pair >> 8);
  }
}

void Set16(std::string& image, std::size_t at, unsigned value) {
  image[at] = static_cast<char>(value);
  image[at + 1] = static_cast<char>(value >> 8);
}

void Set32(std::string& image, std::size_t at, std::uint32_t value) {
  Set16(image, at, value & 0xFFFF);
  Set16(image, at + 2, value >> 16);
}

// Root entries: 0 FILE.BIN, 1 DIR, 2 ROOT.TXT.
std::size_t RootEntry(int n) { return kRoot + 32 * static_cast<std::size_t>(n); }

TEST(Fat12Damage, DamagedImagesGiveDosErrorsAndAreNeverWritten) {
  struct Case {
    const char* what;
    void (*damage)(std::string&);
    std::uint8_t mount;  // what mounting gives
    bool readable;       // FILE.BIN still reads whole
  };
  const Case cases[] = {
      {"no boot sector", [](std::string& i) { std::fill_n(i.begin(), 512, '\0'); }, 31, false},
      {"not a FAT volume", [](std::string& i) { i = Pattern(kFloppy, 5); }, 31, false},
      {"sector size 100", [](std::string& i) { Set16(i, 11, 100); }, 31, false},
      {"no FATs", [](std::string& i) { i[16] = 0; }, 31, false},
      {"too many clusters for FAT12", [](std::string& i) { i[13] = 1; Set16(i, 19, 0); Set32(i, 32, 9000); Set16(i, 22, 30); }, 31, false},
      {"larger than a floppy", [](std::string& i) { i.resize(4 * kFloppy); }, 31, false},
      {"truncated", [](std::string& i) { i.resize(kFloppy / 2); }, 161, false},
      {"shorter than a sector", [](std::string& i) { i.resize(100); }, 31, false},
      {"a looping chain", [](std::string& i) { SetFat(i, 4, 2); }, 0, true},
      {"a chain into a free cluster", [](std::string& i) { SetFat(i, 3, 0); }, 0, false},
      {"a cluster out of range", [](std::string& i) { SetFat(i, 3, 0xF00); }, 0, false},
      {"an entry out of range", [](std::string& i) { Set16(i, RootEntry(0) + 26, 4000); }, 0, false},
      {"cross-linked files", [](std::string& i) { Set16(i, RootEntry(2) + 26, 3); }, 0, true},
      {"a folder inside a file", [](std::string& i) { Set16(i, RootEntry(1) + 26, 2); }, 0, true},
      {"a size beyond the chain", [](std::string& i) { Set32(i, RootEntry(0) + 28, 100000); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = Built();
    c.damage(image);
    auto medium = std::make_unique<support::MemoryMedium>(image);
    support::MemoryMedium& m = *medium;
    std::unique_ptr<fat12::Volume> v;
    std::string why;
    ASSERT_EQ(fat12::Volume::Mount(std::move(medium), v, &why), c.mount);
    if (c.mount != 0) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_TRUE(v->damaged()) << "mounted as sane";
    std::uint8_t error = 0;
    std::string content = GetFile(*v, {"file.bin"}, &error);
    if (c.readable) {
      EXPECT_TRUE(content == Pattern(1536, 1).substr(0, content.size()));
    } else {
      EXPECT_EQ(error, 161);
    }
    GetFile(*v, {"dir", "in.txt"});
    std::vector<fat12::Entry> entries;
    v->List({"dir"}, entries);
    // Any change could overwrite another file's clusters: all are refused.
    int file = -1;
    EXPECT_EQ(v->Create({"new.txt"}, false, file), 160);
    EXPECT_EQ(v->Open({"root.txt"}, true, file), 0);
    std::uint32_t done = 0;
    EXPECT_EQ(v->Write(file, 0, "x", 1, done), 160);
    EXPECT_EQ(v->Truncate(file, 0), 160);
    EXPECT_EQ(v->Close(file), 0);
    EXPECT_EQ(v->Delete({"root.txt"}), 160);
    EXPECT_EQ(v->MakeDirectory({"new"}), 160);
    EXPECT_EQ(v->Flush(), 0);
    EXPECT_TRUE(m.writes.empty());
    EXPECT_EQ(m.outside, 0);
  }
}

// Every prefix of the writes a change makes, as a kill after that write leaves the medium:
// the volume mounts sane (no file can lose clusters to another), the closed files read whole,
// and the file being changed claims no byte that was not written.
TEST(Fat12Damage, AKillAfterAnyWriteDamagesAtWorstTheFileBeingWritten) {
  struct Change {
    const char* what;
    void (*run)(fat12::Volume&);
    Path changed;  // the file being written, whose end may be lost
    std::string before, after;  // what it held, what it holds once the change is complete
  };
  static const std::string kWritten = Pattern(9000, 7), kLong = Pattern(700000, 8);
  const Change changes[] = {
      {"a new file in blocks", [](fat12::Volume& v) { PutFile(v, {"dir", "new.bin"}, kWritten, 2000); }, {"dir", "new.bin"}, "", kWritten},
      {"a long file, piece after piece", [](fat12::Volume& v) { PutFile(v, {"long.bin"}, kLong); }, {"long.bin"}, "", kLong},
      {"appending", [](fat12::Volume& v) {
         int f = -1;
         std::uint32_t done = 0;
         v.Open({"root.txt"}, true, f);
         v.Write(f, 4, kWritten.data(), 5000, done);
         v.Close(f);
       }, {"root.txt"}, "root", "root" + kWritten.substr(0, 5000)},
      {"created over", [](fat12::Volume& v) { PutFile(v, {"root.txt"}, kWritten, 3000); }, {"root.txt"}, "root", kWritten},
      {"cut", [](fat12::Volume& v) {
         int f = -1;
         v.Open({"file.bin"}, true, f);
         v.Truncate(f, 100);
         v.Close(f);
       }, {"file.bin"}, Pattern(1536, 1), Pattern(100, 1)},
      {"deleted", [](fat12::Volume& v) { v.Delete({"root.txt"}); }, {"root.txt"}, "root", ""},
      {"a folder grown past its cluster", [](fat12::Volume& v) {
         for (int i = 0; i < 18; ++i) PutFile(v, {"dir", "f" + std::to_string(i)}, "x");
         v.MakeDirectory({"dir", "sub"});
       }, {"dir", "f17"}, "", "x"},
  };
  const std::string base = Built();
  const std::pair<Path, std::string> closed[] = {
      {{"file.bin"}, Pattern(1536, 1)}, {{"dir", "in.txt"}, "inside"}, {{"root.txt"}, "root"}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    auto medium = std::make_unique<support::MemoryMedium>(base);
    support::MemoryMedium& m = *medium;
    std::unique_ptr<fat12::Volume> v;
    ASSERT_EQ(fat12::Volume::Mount(std::move(medium), v), 0);
    c.run(*v);
    ASSERT_FALSE(m.writes.empty());
    for (std::size_t n = 0; n <= m.writes.size(); ++n) {
      SCOPED_TRACE("after write " + std::to_string(n));
      std::unique_ptr<fat12::Volume> after;
      ASSERT_EQ(fat12::Volume::Mount(std::make_unique<support::MemoryMedium>(m.After(base, n)), after), 0);
      EXPECT_FALSE(after->damaged());
      for (const auto& [path, bytes] : closed) {
        if (path == c.changed) continue;
        EXPECT_TRUE(GetFile(*after, path) == bytes) << path.back();
      }
      // The changed file holds a beginning of what it held or of what it was given, or is gone.
      std::uint8_t error = 0;
      std::string content = GetFile(*after, c.changed, &error);
      EXPECT_TRUE(error == 0 || error == 2) << int{error};
      bool prefix = c.before.compare(0, content.size(), content) == 0 || c.after.compare(0, content.size(), content) == 0;
      EXPECT_TRUE(prefix) << content.size() << " bytes that were never written";
    }
  }
}

TEST(Fat12Damage, AFullHostDiskFailsTheWriteAndTheRetryCompletesIt) {
  auto medium = std::make_unique<support::MemoryMedium>(Built());
  support::MemoryMedium& m = *medium;
  std::unique_ptr<fat12::Volume> v;
  ASSERT_EQ(fat12::Volume::Mount(std::move(medium), v), 0);
  const std::int64_t freeBefore = v->FreeBytes();
  int file = -1;
  ASSERT_EQ(v->Create({"slice.000"}, false, file), 0);
  const std::string block = Pattern(20000, 4);
  std::uint32_t done = 0;
  m.failWith = ENOSPC;  // the sparse image's host disk is full
  EXPECT_EQ(v->Write(file, 0, block.data(), 20000, done), 39);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(v->FreeBytes(), freeBefore);  // nothing kept of the failed block
  m.failWith = 0;
  ASSERT_EQ(v->Write(file, 0, block.data(), 20000, done), 0);
  EXPECT_EQ(done, 20000u);
  ASSERT_EQ(v->Close(file), 0);
  std::unique_ptr<fat12::Volume> again;
  ASSERT_EQ(fat12::Volume::Mount(std::make_unique<support::MemoryMedium>(m.bytes()), again), 0);
  EXPECT_FALSE(again->damaged());
  EXPECT_TRUE(GetFile(*again, {"slice.000"}) == block);
  EXPECT_EQ(again->FreeBytes(), freeBefore - 40 * 512);
}

}  // namespace
