// Free space: a 1.44 MB floppy counted in 512-byte clusters for A: and B:, the host's figure
// elsewhere, -1 for a drive that cannot be asked.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>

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

}  // namespace
