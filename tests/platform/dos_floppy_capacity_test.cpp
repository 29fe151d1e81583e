// A floppy in A: or B: holds what a 1.44 MB floppy holds: its clusters and the 224 places of its
// root folder; a mounted medium that is not there yet is a drive that is not ready.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos_fixture.h"

namespace {

constexpr std::size_t kEmptyFloppy = 1457664;

struct Written {
  std::uint8_t error = 0xFF;
  std::uint16_t done = 0;
};

Written WriteAt(platform::Dos& dos, const std::string& path, bool create, std::int32_t at, std::size_t count) {
  platform::Handle h = platform::kNoHandle;
  Written w;
  w.error = create ? dos.Create(path, h) : dos.Open(path, platform::kReadWrite, h);
  if (w.error != 0) return w;
  std::string bytes(count, 'n');
  dos.Seek(h, at);
  w.error = dos.Write(h, bytes.data(), static_cast<std::uint16_t>(count), w.done);
  dos.Close(h);
  return w;
}

TEST(DosFloppyCapacity, AWritePastTheLastFreeClusterIsShort) {
  struct Case {
    const char* label;
    std::size_t filler;     // bytes of A:\FILLER already on the floppy
    bool create;            // a new A:\NEW, or a write into FILLER
    std::int32_t at;
    std::size_t count;
    std::uint16_t done;
  };
  const Case cases[] = {
      {"room for all", 100000, true, 0, 60000, 60000},
      {"two clusters left", kEmptyFloppy - 1024, true, 0, 5000, 1024},
      {"full", kEmptyFloppy, true, 0, 100, 0},
      {"the rest of a file's last cluster is its own", kEmptyFloppy - 412, false, static_cast<std::int32_t>(kEmptyFloppy - 412), 1000, 412},
      {"overwriting inside a full file", kEmptyFloppy, false, 10, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const char* drive : {"A", "B"}) {
      SCOPED_TRACE(drive);
      dos_test::DosWorld world;
      platform::DosConfig config = world.Config();
      std::string folder = std::string(drive) == "A" ? "floppies/disk001" : "b";  // the box, a mounted folder
      world.temp.WriteFile(folder + "/FILLER", std::string(c.filler, 'f'));
      config.environment["TRONSEK_DRIVE_B"] = world.Host("b");
      platform::LinuxDos dos(config);
      ASSERT_EQ(dos.setupError(), "");
      Written w = WriteAt(dos, std::string(drive) + (c.create ? ":\\NEW" : ":\\FILLER"), c.create, c.at, c.count);
      EXPECT_EQ(w.error, 0);  // a full floppy says so by the count alone
      EXPECT_EQ(w.done, c.done);
      EXPECT_GE(dos.FreeSpace(drive[0]), 0);
    }
  }
  // The hard disk is not a floppy.
  dos_test::DosWorld world;
  platform::LinuxDos dos(world.Config());
  world.temp.WriteFile("c/work/FILLER", std::string(kEmptyFloppy, 'f'));
  EXPECT_EQ(WriteAt(dos, "C:\\work\\FILLER", false, static_cast<std::int32_t>(kEmptyFloppy), 5000).done, 5000);
}

// The room of a file being written is what the other entries leave; whatever else fills the
// floppy between two of its writes counts for the second.
TEST(DosFloppyCapacity, WhatFillsTheFloppyBetweenTwoWritesCountsForTheSecond) {
  for (bool byHand : {false, true}) {
    SCOPED_TRACE(byHand ? "copied there while the program waits for a key" : "written by the program");
    dos_test::DosWorld world;
    world.temp.WriteFile("floppies/disk001/FILLER", std::string(kEmptyFloppy - 200 * 512, 'f'));
    platform::LinuxDos dos(world.Config());
    platform::Handle one = platform::kNoHandle;
    ASSERT_EQ(dos.Create("A:\\ONE", one), 0);
    std::string bytes(40000, 'o');
    std::uint16_t done = 0;
    ASSERT_EQ(dos.Write(one, bytes.data(), 10000, done), 0);
    ASSERT_EQ(done, 10000);
    if (byHand) {
      world.temp.WriteFile("floppies/disk001/OTHER", std::string(60000, 'x'));
      dos.PushWrites();  // before the wait
      dos.Invalidate(platform::Drive::Reason::kUserWaited);  // and after it
    } else {
      EXPECT_EQ(WriteAt(dos, "A:\\OTHER", true, 0, 60000).done, 60000);
    }
    // 200 clusters less ONE's 20 and OTHER's 118 leave 62: ONE ends at 82 clusters.
    ASSERT_EQ(dos.Write(one, bytes.data(), 40000, done), 0);
    EXPECT_EQ(done, 82 * 512 - 10000);
    dos.Close(one);
  }
}

TEST(DosFloppyCapacity, TheRootFolderHas224Places) {
  dos_test::DosWorld world;
  for (int i = 0; i < 223; ++i) world.temp.WriteFile("floppies/disk001/F" + std::to_string(i), "");
  world.temp.WriteFile("floppies/disk001/SUB/.keep", "");
  platform::LinuxDos dos(world.Config());
  platform::Handle h = platform::kNoHandle;
  EXPECT_EQ(dos.Create("A:\\F7", h), 0);  // an existing name takes no new place
  dos.Close(h);
  EXPECT_EQ(dos.Create("A:\\ONEMORE", h), 5);
  EXPECT_EQ(dos.MakeDirectory("A:\\NEWDIR"), 5);
  EXPECT_FALSE(world.temp.Exists("floppies/disk001/ONEMORE"));
  EXPECT_EQ(dos.Create("A:\\SUB\\INSIDE", h), 0);  // a subfolder grows as it needs
  dos.Close(h);
  std::filesystem::remove(world.Host("floppies/disk001/F0"));
  EXPECT_EQ(dos.Create("A:\\ONEMORE", h), 0);
  dos.Close(h);
}

// The drive's folder is only looked at when a name in it is not found: gone, it makes the
// drive not ready for every path, from the root, through the current directory or below it.
TEST(DosLateMedium, AMediumPulledIsANotReadyDriveWhateverThePath) {
  dos_test::DosWorld world;
  world.temp.WriteFile("b/sub/x", "x");
  platform::DosConfig config = world.Config();
  config.environment["TRONSEK_DRIVE_B"] = world.Host("b");
  platform::LinuxDos dos(config);
  ASSERT_EQ(dos.setupError(), "");
  ASSERT_EQ(dos.SelectDrive('B'), 0);
  ASSERT_EQ(dos.ChangeDirectory("B:\\SUB"), 0);
  platform::Handle h = platform::kNoHandle;
  ASSERT_EQ(dos.Open("X", platform::kReadOnly, h), 0);
  ASSERT_EQ(dos.Close(h), 0);
  std::filesystem::remove_all(world.Host("b"));
  EXPECT_EQ(dos.Open("X", platform::kReadOnly, h), 152);
  EXPECT_EQ(dos.Open("B:\\SUB\\X", platform::kReadOnly, h), 152);
  EXPECT_EQ(dos.Create("B:\\NEW", h), 152);
  EXPECT_EQ(dos.Create("..\\NEW", h), 152);
  EXPECT_EQ(dos.Delete("B:\\SUB\\X"), 152);
  EXPECT_EQ(dos.MakeDirectory("B:\\DIR"), 152);
  EXPECT_EQ(dos.ChangeDirectory("B:\\"), 152);
  world.temp.WriteFile("b/sub/x", "x");  // back in
  EXPECT_EQ(dos.Open("X", platform::kReadOnly, h), 0);
  EXPECT_EQ(dos.Close(h), 0);
}

TEST(DosLateMedium, AMissingMediumFolderIsANotReadyDriveUntilItAppears) {
  dos_test::DosWorld world;
  platform::DosConfig config = world.Config();
  config.environment.erase("TRONSEK_FLOPPIES");
  config.environment["TRONSEK_DRIVE_A"] = world.Host("stick");
  platform::LinuxDos dos(config);
  ASSERT_EQ(dos.setupError(), "");
  platform::Handle h = platform::kNoHandle;
  EXPECT_EQ(dos.Create("A:\\SLICE.000", h), 152);
  EXPECT_EQ(dos.Open("A:\\INSTALL.TDX", platform::kReadOnly, h), 152);
  EXPECT_EQ(dos.FreeSpace('A'), -1);

  std::filesystem::create_directories(world.Host("stick"));  // plugged in
  EXPECT_EQ(dos.FreeSpace('A'), static_cast<std::int32_t>(kEmptyFloppy));
  ASSERT_EQ(dos.Create("A:\\SLICE.000", h), 0);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_TRUE(world.temp.Exists("stick/SLICE.000"));

  // Other drives, relative folders and unknown letters are still refused at start.
  struct Case {
    const char* variable;
    std::string value;
  };
  const Case refused[] = {
      {"TRONSEK_DRIVE_D", world.Host("missing")},
      {"TRONSEK_DRIVE_A", "relative/stick"},
      {"TRONSEK_DRIVE_AA", world.Host("c")},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.variable);
    platform::DosConfig wrong = config;
    wrong.environment[c.variable] = c.value;
    platform::LinuxDos refusedDos(wrong);
    EXPECT_NE(refusedDos.setupError(), "");
  }
}

}  // namespace
