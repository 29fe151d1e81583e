// Free space: a 1.44 MB floppy counted in 512-byte clusters for A: and B:, the host's figure
// elsewhere, -1 for a drive that cannot be asked.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "dos_fixture.h"

namespace {

constexpr std::int32_t kEmptyFloppy = 1457664;

TEST(DosFreeSpace, FloppyFilesAreCountedInClusters) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::size_t>> files;  // path under the floppy, size
    std::int32_t used;
  };
  const Case cases[] = {
      {"empty", {}, 0},
      {"an empty file takes no cluster", {{"e", 0}}, 0},
      {"one byte", {{"a", 1}}, 512},
      {"exactly a cluster", {{"a", 512}}, 512},
      {"one byte more", {{"a", 513}}, 1024},
      {"a folder is a cluster too", {{"sub/a", 100}}, 1024},
      {"nested", {{"x/y/a", 1}, {"b", 1025}}, 512 + 512 + 512 + 1536},
      {"full", {{"slice.000", 1457664}}, kEmptyFloppy},
      {"more than a floppy holds", {{"a", 2000000}}, kEmptyFloppy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dos_test::DosWorld world;
    world.temp.WriteFile("b/.keep", "");  // B: as a mounted folder, counted the same way
    std::filesystem::remove(world.Host("b/.keep"));
    for (const auto& [path, size] : c.files) {
      world.temp.WriteFile("floppies/disk001/" + path, std::string(size, 'x'));
      world.temp.WriteFile("b/" + path, std::string(size, 'x'));
    }
    platform::DosConfig config = world.Config();
    config.environment["TRONSEK_DRIVE_B"] = world.Host("b");
    platform::LinuxDos dos(config);
    ASSERT_EQ(dos.setupError(), "");
    EXPECT_EQ(dos.FreeSpace('A'), kEmptyFloppy - c.used);
    EXPECT_EQ(dos.FreeSpace('b'), kEmptyFloppy - c.used);
  }
}

TEST(DosFreeSpace, EveryEntryOfAFloppyOfManyIsCounted) {
  dos_test::DosWorld world;
  constexpr int kFiles = 2000;  // their entries take several reads of the host
  for (int i = 0; i < kFiles; ++i) {
    world.temp.WriteFile("floppies/disk001/sub/file number " + std::to_string(i) + " of a long series", "x");
  }
  platform::LinuxDos dos(world.Config());
  EXPECT_EQ(dos.FreeSpace('A'), kEmptyFloppy - 512 - kFiles * 512);
}

TEST(DosFreeSpace, OtherDrivesReportTheHostCappedAt2GiB) {
  dos_test::DosWorld world;
  platform::LinuxDos dos(world.Config());
  struct statvfs fs {};
  ASSERT_EQ(::statvfs(world.Host("c").c_str(), &fs), 0);
  std::int64_t host = std::min<std::int64_t>(static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize), 2147483647);
  std::int32_t reported = dos.FreeSpace('C');
  EXPECT_NEAR(static_cast<double>(reported), static_cast<double>(host), 16.0 * 1024 * 1024);
  EXPECT_LE(reported, 2147483647);
  EXPECT_EQ(dos.FreeSpace(0), dos.FreeSpace('C'));  // 0: the current drive
}

TEST(DosFreeSpace, MinusOneWhenTheDriveCannotBeAsked) {
  dos_test::DosWorld world;
  world.temp.WriteFile("b/x", "");
  platform::DosConfig config = world.Config();
  config.environment["TRONSEK_DRIVE_B"] = world.Host("b");
  platform::LinuxDos dos(config);
  EXPECT_EQ(dos.FreeSpace('Q'), -1);  // not mapped
  std::filesystem::remove_all(world.Host("b"));
  EXPECT_EQ(dos.FreeSpace('B'), -1);  // its folder is gone
  std::filesystem::remove_all(world.Host("floppies/disk001"));
  EXPECT_EQ(dos.FreeSpace('A'), -1);  // no floppy in the drive
  platform::Handle h = platform::kNoHandle;
  EXPECT_EQ(dos.Open("A:\\X", 0, h), 152);  // and the drive is not ready
}

// Asked again at once, the floppy's folder is not read again: still, every change since the
// question before counts, whether the program made it (a file written), a person (a wait in
// between), or the drive (a medium pulled or swapped, another floppy of the box).
TEST(DosFreeSpace, AQuestionAskedAgainAtOnceSeesWhatChangedSince) {
  struct Case {
    const char* what;
    char drive;
    std::function<void(platform::LinuxDos& dos, const dos_test::DosWorld& w)> change;
    std::int32_t free;
  };
  const Case cases[] = {
      {"nothing", 'B', [](platform::LinuxDos&, const dos_test::DosWorld&) {}, kEmptyFloppy - 512},
      {"a file written by the program", 'B',
       [](platform::LinuxDos& dos, const dos_test::DosWorld&) {
         platform::Handle h = platform::kNoHandle;
         std::uint16_t done = 0;
         ASSERT_EQ(dos.Create("B:\\NEW", h), 0);
         ASSERT_EQ(dos.Write(h, "0123456789", 10, done), 0);
         ASSERT_EQ(dos.Close(h), 0);
       },
       kEmptyFloppy - 1024},
      {"a file put there during a wait", 'A',
       [](platform::LinuxDos& dos, const dos_test::DosWorld& w) {
         w.temp.WriteFile("floppies/disk001/y", std::string(600, 'y'));
         dos.Invalidate(platform::Drive::Reason::kUserWaited);
       },
       kEmptyFloppy - 512 - 1024},
      {"another floppy of the box", 'A',
       [](platform::LinuxDos& dos, const dos_test::DosWorld& w) {
         w.temp.WriteFile("floppies/disk002/z", std::string(2000, 'z'));
         dos.box()->InsertNext();
       },
       kEmptyFloppy - 2048},
      {"the medium pulled", 'B',
       [](platform::LinuxDos&, const dos_test::DosWorld& w) { std::filesystem::remove_all(w.Host("b")); }, -1},
      {"another medium in the drive", 'B',
       [](platform::LinuxDos&, const dos_test::DosWorld& w) {
         std::filesystem::rename(w.Host("b"), w.Host("b-before"));
         w.temp.WriteFile("b/other", std::string(1500, 'o'));
       },
       kEmptyFloppy - 1536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dos_test::DosWorld world;
    world.temp.WriteFile("b/x", "x");
    world.temp.WriteFile("floppies/disk001/x", "x");
    platform::DosConfig config = world.Config();
    config.environment["TRONSEK_DRIVE_B"] = world.Host("b");
    platform::LinuxDos dos(config);
    ASSERT_EQ(dos.setupError(), "");
    ASSERT_EQ(dos.FreeSpace(c.drive), kEmptyFloppy - 512);
    c.change(dos, world);
    EXPECT_EQ(dos.FreeSpace(c.drive), c.free);
  }
}

}  // namespace
