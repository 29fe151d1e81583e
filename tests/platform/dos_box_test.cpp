// The floppy box behind A:: floppies disk001, disk002, ... one of them in the drive.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "dos_fixture.h"
#include "platform/linux/drives/drive_table.h"

namespace {

using platform::Handle;
using platform::kNoHandle;

TEST(DosBox, NewBoxStartsWithAnEmptyDisk001) {
  dos_test::DosWorld world;
  platform::DosConfig config = world.Config();
  config.environment["TRONSEK_FLOPPIES"] = world.Host("new/box");  // not there yet
  platform::LinuxDos dos(config);
  ASSERT_EQ(dos.setupError(), "");
  ASSERT_NE(dos.box(), nullptr);
  EXPECT_EQ(dos.box()->current(), 1);
  EXPECT_EQ(dos.box()->Label(), "A: disk001");
  EXPECT_TRUE(std::filesystem::is_directory(world.Host("new/box/disk001")));
  EXPECT_EQ(dos.HostPath("A:\\X.000"), world.Host("new/box/disk001/X.000"));
  EXPECT_EQ(dos.FreeSpace('A'), 1457664);
}

TEST(DosBox, F12InsertsTheNextFloppyAndF11ThePreviousOne) {
  dos_test::DosWorld world;
  platform::LinuxDos dos(world.Config());
  platform::FloppyBox& box = *dos.box();
  Handle h = kNoHandle;
  ASSERT_EQ(dos.Create("A:\\ONE.000", h), 0);
  EXPECT_EQ(dos.Close(h), 0);

  box.InsertNext();  // F12: a new empty floppy
  EXPECT_EQ(box.current(), 2);
  EXPECT_EQ(box.Label(), "A: disk002");
  EXPECT_TRUE(std::filesystem::is_directory(world.Host("floppies/disk002")));
  EXPECT_EQ(dos.Open("A:\\ONE.000", 0, h), 2);  // the swap is seen at once
  EXPECT_EQ(dos.HostPath("A:\\TWO.001"), world.Host("floppies/disk002/TWO.001"));

  box.InsertPrevious();  // F11
  EXPECT_EQ(box.current(), 1);
  ASSERT_EQ(dos.Open("A:\\one.000", 0, h), 0);
  EXPECT_EQ(dos.Close(h), 0);
  box.InsertPrevious();  // there is nothing before disk001
  EXPECT_EQ(box.current(), 1);
}

TEST(DosBox, TheFloppyInTheDriveStaysThereBetweenRuns) {
  dos_test::DosWorld world;
  {
    platform::LinuxDos first(world.Config());
    first.box()->InsertNext();
    first.box()->InsertNext();
  }
  platform::LinuxDos second(world.Config());
  EXPECT_EQ(second.box()->current(), 3);
  EXPECT_EQ(second.HostPath("A:\\"), world.Host("floppies/disk003"));

  world.temp.WriteFile("floppies/in-drive", "garbage\n");  // a state file that makes no sense
  platform::LinuxDos third(world.Config());
  EXPECT_EQ(third.box()->current(), 1);
}

// TRONSEK_IN_DRIVE puts a floppy of the box in the drive at start (the first one, after a cut
// has left the last one there), and it stays there; a value that names no floppy of a box is
// refused before anything is touched.
TEST(DosBox, TronsekInDrivePutsThatFloppyInTheDrive) {
  dos_test::DosWorld world;
  {
    platform::LinuxDos cut(world.Config());
    cut.box()->InsertNext();
    cut.box()->InsertNext();
  }
  struct Case {
    const char* value;
    int inDrive;  // 0: refused
  };
  const Case cases[] = {{"1", 1}, {"002", 2}, {"999", 999}, {"", 3}, {"0", 3},
                        {"1000", 0}, {"-1", 0}, {"x", 0}, {"1 ", 0}, {"disk001", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    world.temp.WriteFile("floppies/in-drive", "disk003\n");
    platform::DosConfig config = world.Config();
    config.environment["TRONSEK_IN_DRIVE"] = c.value;
    platform::LinuxDos dos(config);
    if (c.inDrive == 0) {
      EXPECT_EQ(dos.setupError(), "TRONSEK_IN_DRIVE : le numéro d'une disquette de la boîte, de 1 à 999");
      continue;
    }
    ASSERT_EQ(dos.setupError(), "");
    EXPECT_EQ(dos.box()->current(), c.inDrive);
    EXPECT_EQ(dos.HostPath("A:\\"), world.Host("floppies/" + platform::FloppyFolderName(c.inDrive)));
  }
  platform::LinuxDos after(world.Config());
  EXPECT_EQ(after.box()->current(), 3) << "the last run's floppy stays in the drive";

  // Without a box there is no floppy to put in.
  world.temp.WriteFile("stick/file", "x");
  platform::DosConfig mounted = world.Config();
  mounted.environment.erase("TRONSEK_FLOPPIES");
  mounted.environment["TRONSEK_DRIVE_A"] = world.Host("stick");
  mounted.environment["TRONSEK_IN_DRIVE"] = "1";
  platform::LinuxDos stick(mounted);
  EXPECT_NE(stick.setupError(), "");
}

// The state is written in place, slot after slot; a slot cut short by a kill is not taken, and
// the one written before it names the floppy that was in the drive.
TEST(DosBox, AStateWrittenHalfWayReadsAsTheFloppyBeforeIt) {
  // A slot as the box writes it: swap number, floppy, check, little-endian.
  auto slot = [](std::uint32_t floppy, std::uint32_t sequence) {
    const std::uint32_t check = (sequence ^ sequence >> 16 ^ floppy ^ 0xA5C3u) & 0xFFFFu;
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(sequence >> (8 * i));
    bytes += {static_cast<char>(floppy), static_cast<char>(floppy >> 8), static_cast<char>(check),
              static_cast<char>(check >> 8)};
    return bytes;
  };
  const std::string five = slot(3, 5), six = slot(4, 6);
  struct Case {
    const char* name;
    std::string state;
    int floppy;
  };
  const Case kCases[] = {
      {"two whole slots: the later one", six + five, 4},
      {"the later slot torn", five + six.substr(0, 5) + std::string(3, '\0'), 3},
      {"the later slot naming another floppy", five + six.substr(0, 4) + "\x05" + six.substr(5), 3},
      {"both torn", five.substr(0, 6), 1},
      {"an older box's single line", "disk002\n", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dos_test::DosWorld world;
    world.temp.WriteFile("floppies/in-drive", c.state);
    platform::LinuxDos dos(world.Config());
    EXPECT_EQ(dos.box()->current(), c.floppy);
    // The next swap is kept whatever the state looked like.
    dos.box()->InsertNext();
    platform::LinuxDos later(world.Config());
    EXPECT_EQ(later.box()->current(), c.floppy + 1);
  }
}

TEST(DosBox, StartedInsideAFloppyMeansThatFloppyIsInTheDrive) {
  dos_test::DosWorld world;
  world.temp.WriteFile("floppies/disk003/sub/install.tdx", "script");
  platform::LinuxDos dos(world.Config("floppies/disk003/sub"));
  EXPECT_EQ(dos.CurrentDrive(), 'A');
  ShortString current;
  EXPECT_EQ(dos.CurrentDirectory(0, current), 0);
  EXPECT_EQ(harness::Str(current), "A:\\sub");
  EXPECT_EQ(dos.box()->current(), 3);
  EXPECT_EQ(dos.HostPath("INSTALL.TDX"), world.Host("floppies/disk003/sub/install.tdx"));
  platform::LinuxDos later(world.Config());
  EXPECT_EQ(later.box()->current(), 3);

  // Another floppy: A: starts again at its root, as DOS does after a media change.
  dos.box()->InsertNext();
  EXPECT_EQ(dos.CurrentDirectory('A', current), 0);
  EXPECT_EQ(harness::Str(current), "A:\\");
}

TEST(DosBox, AFileOnAFloppyTakenOutIsNotReadyUntilItComesBack) {
  dos_test::DosWorld world;
  platform::LinuxDos dos(world.Config());
  Handle h = kNoHandle;
  ASSERT_EQ(dos.Create("A:\\SLICE.000", h), 0);
  std::uint16_t done = 0;
  EXPECT_EQ(dos.Write(h, "abc", 3, done), 0);
  dos.box()->InsertNext();
  EXPECT_EQ(dos.Write(h, "def", 3, done), 152);
  EXPECT_EQ(done, 0);
  std::int32_t size = 0;
  EXPECT_EQ(dos.Size(h, size), 152);
  dos.box()->InsertPrevious();
  EXPECT_EQ(dos.Write(h, "def", 3, done), 0);
  dos.box()->InsertNext();
  EXPECT_EQ(dos.Close(h), 0);  // closing always lets go of the file
  EXPECT_EQ(world.temp.ReadFile("floppies/disk001/SLICE.000"), "abcdef");
}

// The folder of a floppy taken away while a file on it is open. A box floppy leaves by hand only
// while the program waits for the user, and the first transfer after the wait sees it; a mounted
// medium can go at any moment and is seen within milliseconds. Put back, the same file goes on.
TEST(DosBox, AFloppyTakenAwayMidFileIsSeenAfterAWaitOrWithinMilliseconds) {
  struct Case {
    const char* what;
    bool mounted;  // A: a mounted folder rather than the box
    bool waited;   // the program waited for a key after the floppy went
  };
  const Case cases[] = {
      {"box floppy, taken out during a wait", false, true},
      {"mounted medium, taken out during a wait", true, true},
      {"mounted medium, pulled in the middle of a copy", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dos_test::DosWorld world;
    platform::DosConfig config = world.Config();
    if (c.mounted) {
      config.environment.erase("TRONSEK_FLOPPIES");
      config.environment["TRONSEK_DRIVE_A"] = world.Host("stick");
      std::filesystem::create_directories(world.Host("stick"));
    }
    platform::LinuxDos dos(config);
    const std::string folder = world.Host(c.mounted ? "stick" : "floppies/disk001");
    Handle h = kNoHandle;
    ASSERT_EQ(dos.Create("A:\\SLICE.000", h), 0);
    std::uint16_t done = 0;
    ASSERT_EQ(dos.Write(h, "abc", 3, done), 0);
    std::filesystem::rename(folder, folder + ".away");
    if (c.waited) {
      dos.PushWrites();  // before the wait
      dos.Invalidate(platform::Drive::Reason::kUserWaited);  // and after it
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(dos.Write(h, "def", 3, done), 152);
    EXPECT_EQ(done, 0);
    std::filesystem::rename(folder + ".away", folder);
    EXPECT_EQ(dos.Write(h, "def", 3, done), 0);
    EXPECT_EQ(dos.Close(h), 0);
    EXPECT_EQ(world.temp.ReadFile(c.mounted ? "stick/SLICE.000" : "floppies/disk001/SLICE.000"), "abcdef");
  }
}

TEST(DosBox, AMountedMediumReplacesTheBox) {
  dos_test::DosWorld world;
  world.temp.WriteFile("stick/file", "x");
  platform::DosConfig config = world.Config();
  config.environment.erase("TRONSEK_FLOPPIES");
  config.environment["TRONSEK_DRIVE_A"] = world.Host("stick");
  platform::LinuxDos dos(config);
  ASSERT_EQ(dos.setupError(), "");
  EXPECT_EQ(dos.box(), nullptr);
  EXPECT_EQ(dos.HostPath("A:\\FILE"), world.Host("stick/file"));
  EXPECT_EQ(dos.FreeSpace('A'), 1457664 - 512);
}

}  // namespace
