// Drive A: as a FAT12 volume behind the DOS services: an image or device named by
// TRONSEK_DRIVE_A (refused untouched when it is no floppy), a floppy swapped while a program
// waits for a key, the box of images, and TRONSEK_CWD.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos_fixture.h"
#include "fat12_fixture.h"
#include "platform/linux/drives/linux_dos.h"

namespace {

using platform::Handle;
using platform::kNoHandle;
namespace fs = std::filesystem;

// Creates, fills and closes a file, and returns an empty string, or the failing step with its DOS
// error such as "create 152", so that a failed EXPECT_EQ shows both. Everything goes out in one
// Write whose length is 16 bits, so bytes must stay below 65536.
std::string Put(platform::Dos& dos, const std::string& path, const std::string& bytes) {
  Handle h = kNoHandle;
  if (std::uint8_t e = dos.Create(path, h); e != 0) return "create " + std::to_string(e);
  std::uint16_t done = 0;
  if (std::uint8_t e = dos.Write(h, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done); e != 0) return "write " + std::to_string(e);
  if (std::uint8_t e = dos.Close(h); e != 0) return "close " + std::to_string(e);
  return "";
}

// Reads a whole file in pieces of up to 4096 bytes. A failed open and an empty file both give an
// empty string; a caller that must tell them apart passes error.
std::string Get(platform::Dos& dos, const std::string& path, std::uint8_t* error = nullptr) {
  Handle h = kNoHandle;
  std::uint8_t e = dos.Open(path, platform::kReadOnly, h);
  if (error != nullptr) *error = e;
  if (e != 0) return "";
  char buffer[4096];
  std::uint16_t done = 0;
  std::string out;
  while ((e = dos.Read(h, buffer, sizeof buffer, done)) == 0 && done > 0) out.append(buffer, done);
  // Replaces the open's 0 with the code of the last Read: still 0 when the loop ended because
  // nothing more came, otherwise the error that cut the text short.
  if (error != nullptr) *error = e;
  dos.Close(h);
  return out;
}

TEST(DosImageDrive, AnImageIsDriveAWithItsOwnNamesAndFreeSpace) {
  FAT12_SKIP_UNLESS_TOOLS();
  dos_test::DosWorld world;
  fat12_test::Images images;
  std::string image = images.Blank("a.img");
  platform::DosConfig config = world.Config();
  // The box of floppies and a single image both serve as drive A, so the box's variable is taken
  // out before the image is named. box() is then null.
  config.environment.erase("TRONSEK_FLOPPIES");
  config.environment["TRONSEK_DRIVE_A"] = image;
  platform::LinuxDos dos(config);
  ASSERT_EQ(dos.setupError(), "");
  EXPECT_EQ(dos.box(), nullptr);
  // 1457664 is 2847 times 512, and 512 is the unit in which the space goes down further on.
  EXPECT_EQ(dos.FreeSpace('A'), 1457664);
  EXPECT_EQ(Put(dos, "A:\\install.tdx", "script"), "");
  EXPECT_EQ(dos.MakeDirectory("A:\\jeux"), 0);
  EXPECT_EQ(dos.SelectDrive('A'), 0);
  EXPECT_EQ(dos.ChangeDirectory("jeux"), 0);
  ShortString current;
  // Drive 0 stands for the current drive, here A: since the SelectDrive above. The answer is in
  // capitals although the folder was made as "jeux"; a host folder keeps the spelling it was
  // given.
  ASSERT_EQ(dos.CurrentDirectory(0, current), 0);
  EXPECT_EQ(std::string(current.view()), "A:\\JEUX");
  EXPECT_EQ(Put(dos, "big.000", std::string(3000, 'b')), "");  // relative to A:\JEUX
  EXPECT_EQ(dos.Rename("A:\\JEUX\\BIG.000", "A:\\BIG.000"), 0);
  EXPECT_EQ(dos.Rename("A:\\BIG.000", "C:\\BIG.000"), 17);
  EXPECT_EQ(Get(dos, "..\\big.000"), std::string(3000, 'b'));
  // Space is taken in whole units of 512 bytes: one for the 6 bytes of install.tdx, one for the
  // folder JEUX and six for big.000, as 3000 / 512 is a little under 6. The rename takes nothing
  // more.
  EXPECT_EQ(dos.FreeSpace('A'), 1457664 - 512 * (1 + 1 + 6));
  EXPECT_EQ(Put(dos, "C:\\host.txt", "host"), "");  // other drives stay host folders
  EXPECT_TRUE(fs::exists(world.Host("c/host.txt")));
  Handle h = kNoHandle;
  // A missing file in a folder that exists is 2; a missing folder on the way is 3. Delete works on
  // files, so a folder gives 5.
  EXPECT_EQ(dos.Open("A:\\NONE", 0, h), 2);
  EXPECT_EQ(dos.Open("A:\\NODIR\\NONE", 0, h), 3);
  EXPECT_EQ(dos.Delete("A:\\JEUX"), 5);
  // The LinuxDos is still alive here, so the tools see only what the services have already written
  // to the image, with no help from its destructor.
  fat12_test::ToolResult check = fat12_test::Shell(fat12_test::Fsck(image));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(fat12_test::Mtools("mtype", image, "::INSTALL.TDX").output, "script");
}

TEST(DosImageDrive, WhatIsNoFloppyIsRefusedUntouched) {
  dos_test::DosWorld world;
  fat12_test::Images images;
  // The name serves both as the file to write and as the trace that tells which case failed.
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string floppy = fat12_test::ReadAll(images.Blank("model.img"));
  std::string big = floppy;
  big.resize(4 * floppy.size());  // a disk far larger than a floppy, with a FAT12 boot sector
  const Case cases[] = {
      {"empty.img", ""},
      {"text.img", std::string(2000000, 'x')},
      {"disk.img", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = images.Path(c.name);
    fat12_test::WriteAll(path, c.bytes);
    platform::DosConfig config = world.Config();
    config.environment.erase("TRONSEK_FLOPPIES");
    config.environment["TRONSEK_DRIVE_A"] = path;
    {
      platform::LinuxDos dos(config);
      // The constructor does not throw on a bad setting: the reason is kept in setupError, which
      // has to name the variable, and the drive then refuses calls such as Create.
      EXPECT_NE(dos.setupError().find("TRONSEK_DRIVE_A"), std::string::npos) << dos.setupError();
      Handle h = kNoHandle;
      EXPECT_NE(dos.Create("A:\\X", h), 0);
    }
    // Compared once the LinuxDos is gone, so that a write made while it is destroyed would show as
    // well. EXPECT_TRUE keeps a mismatch from printing megabytes of image.
    EXPECT_TRUE(fat12_test::ReadAll(path) == c.bytes);
  }
  // A floppy drive with no floppy in it yet is not refused: not ready until one is put in.
  platform::DosConfig config = world.Config();
  config.environment.erase("TRONSEK_FLOPPIES");
  // Only the path is given; the file is not there until the copy below. Until then free space is
  // -1 and Create answers 152, drive not ready.
  config.environment["TRONSEK_DRIVE_A"] = images.Path("later.img");
  platform::LinuxDos dos(config);
  EXPECT_EQ(dos.setupError(), "");
  EXPECT_EQ(dos.FreeSpace('A'), -1);
  Handle h = kNoHandle;
  EXPECT_EQ(dos.Create("A:\\X", h), 152);
  // The floppy goes in with no Invalidate: a drive that was empty finds it at the next call by
  // itself.
  fs::copy_file(images.Path("model.img"), images.Path("later.img"));
  EXPECT_EQ(dos.FreeSpace('A'), 1457664);
}

TEST(DosImageDrive, ASwappedFloppyIsSeenAfterAKeyAndTheFirstOneTakenUpAgainWhenItComesBack) {
  FAT12_SKIP_UNLESS_TOOLS();
  dos_test::DosWorld world;
  fat12_test::Images images;
  std::string drive = images.Blank("drive.img");
  std::string second = images.Blank("second.img");
  fat12_test::WriteAll(images.Path("s.txt"), "second floppy");
  ASSERT_EQ(fat12_test::Mtools("mcopy", second, fat12_test::Quoted(images.Path("s.txt")) + " ::S.TXT").status, 0);
  // Nothing exists under this name yet; it is where the first floppy is laid aside during the
  // swap.
  std::string first = images.Path("first.img");
  platform::DosConfig config = world.Config();
  config.environment.erase("TRONSEK_FLOPPIES");
  config.environment["TRONSEK_DRIVE_A"] = drive;
  platform::LinuxDos dos(config);
  ASSERT_EQ(Put(dos, "A:\\F.TXT", "first floppy"), "");
  Handle open = kNoHandle;
  // This handle stays open across both swaps, and the rest of the test turns on what it does while
  // its floppy is away.
  ASSERT_EQ(dos.Open("A:\\F.TXT", 0, open), 0);
  // Swapped while the program waits for a key: the drive's image replaced by another.
  fs::rename(drive, first);
  fs::copy_file(second, drive);
  // Takes the place of the wait for a key, after which the drive must look again at which floppy
  // is in it.
  dos.Invalidate(platform::Drive::Reason::kUserWaited);
  EXPECT_EQ(Get(dos, "A:\\S.TXT"), "second floppy");
  std::uint8_t error = 0;
  // The text is dropped, since only the code matters: 2 shows that the second floppy is really the
  // one searched, not what was known of the first.
  Get(dos, "A:\\F.TXT", &error);
  EXPECT_EQ(error, 2);
  char buffer[16];
  std::uint16_t done = 0;
  EXPECT_EQ(dos.Read(open, buffer, sizeof buffer, done), 152);  // its floppy is out
  // Moving the pointer needs no disk, so it works while the floppy is out. Offset 6 is just past
  // "first ", which leaves "floppy" to be read.
  EXPECT_EQ(dos.Seek(open, 6), 0);                               // the pointer is DOS's
  // The first floppy back, unchanged: the open file reads on where it was.
  fs::rename(first, drive);
  dos.Invalidate(platform::Drive::Reason::kUserWaited);
  // The same handle works again without a new Open. The buffer holds 16 bytes but 6 are left in
  // the file, so done is 6.
  ASSERT_EQ(dos.Read(open, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), "floppy");
  EXPECT_EQ(dos.Close(open), 0);
}

TEST(DosImageDrive, ABoxOfImagesMakesBlankFormattedFloppiesAndKeepsItsKind) {
  FAT12_SKIP_UNLESS_TOOLS();
  dos_test::DosWorld world;
  platform::DosConfig config = world.Config();
  std::string box = world.Host("imagebox");
  config.environment["TRONSEK_FLOPPIES"] = box;
  // Decides what a new box is made of: with img its floppies are image files, not folders.
  config.environment["TRONSEK_FLOPPIES_FORMAT"] = "img";
  {
    platform::LinuxDos dos(config);
    ASSERT_EQ(dos.setupError(), "");
    ASSERT_NE(dos.box(), nullptr);
    EXPECT_EQ(dos.box()->Label(), "A: disk001.img");
    EXPECT_EQ(Put(dos, "A:\\ONE.000", "one"), "");
    dos.box()->InsertNext();  // F12: a new blank floppy
    EXPECT_EQ(dos.FreeSpace('A'), 1457664);
    EXPECT_EQ(Put(dos, "A:\\TWO.001", "two"), "");
    // Goes back from disk002.img to disk001.img; reading ONE.000 shows that the first floppy kept
    // its file while it was out.
    dos.box()->InsertPrevious();
    EXPECT_EQ(Get(dos, "A:\\ONE.000"), "one");
  }
  EXPECT_FALSE(fs::exists(box + "/disk001"));
  // Both images are checked after the block above has destroyed the LinuxDos that wrote them.
  for (const char* image : {"/disk001.img", "/disk002.img"}) {
    fat12_test::ToolResult check = fat12_test::Shell(fat12_test::Fsck(box + image));
    EXPECT_EQ(check.status, 0) << image << ": " << check.output;
  }
  EXPECT_EQ(fat12_test::Mtools("mtype", box + "/disk002.img", "::TWO.001").output, "two");
  // Used again without the variable, it is still a box of images; a box of folders stays one.
  config.environment.erase("TRONSEK_FLOPPIES_FORMAT");
  platform::LinuxDos again(config);
  EXPECT_EQ(Get(again, "A:\\ONE.000"), "one");
  // A folder disk001 is already in this box, and that outweighs the img setting below: F.TXT lands
  // in it as an ordinary host file.
  fs::create_directories(world.Host("floppies/disk001"));
  config.environment["TRONSEK_FLOPPIES"] = world.Host("floppies");
  config.environment["TRONSEK_FLOPPIES_FORMAT"] = "img";
  platform::LinuxDos folders(config);
  EXPECT_EQ(Put(folders, "A:\\F.TXT", "f"), "");
  EXPECT_TRUE(fs::exists(world.Host("floppies/disk001/F.TXT")));
}

TEST(DosImageDrive, ProgramsStartInTheDirectoryTronsekCwdNames) {
  dos_test::DosWorld world;
  fat12_test::Images images;
  std::string image = images.Blank("cwd.img");
  platform::DosConfig config = world.Config();
  config.environment.erase("TRONSEK_FLOPPIES");
  config.environment["TRONSEK_DRIVE_A"] = image;
  {
    platform::LinuxDos dos(config);
    // Made by a LinuxDos of its own, destroyed at the end of the block, so the ones below can find
    // JEUX only in the image.
    ASSERT_EQ(dos.MakeDirectory("A:\\JEUX"), 0);
  }
  struct Case {
    const char* value;
    bool works;
    const char* current;
  };
  // The folder is reported in the disk's spelling, not the variable's. JEUX alone is refused
  // although A: has such a folder: a value without a drive does not say where it is.
  const Case cases[] = {{"A:\\", true, "A:\\"}, {"a:\\jeux", true, "A:\\JEUX"}, {"A:\\NONE", false, ""}, {"JEUX", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    config.environment["TRONSEK_CWD"] = c.value;
    // The variable is read from the configuration given to the constructor, so each value needs a
    // new LinuxDos.
    platform::LinuxDos dos(config);
    EXPECT_EQ(dos.setupError().empty(), c.works) << dos.setupError();
    if (!c.works) continue;
    // The drive named in the variable becomes the current one too, not just the folder on it.
    EXPECT_EQ(dos.CurrentDrive(), 'A');
    ShortString current;
    ASSERT_EQ(dos.CurrentDirectory(0, current), 0);
    EXPECT_EQ(std::string(current.view()), c.current);
  }
}

}  // namespace
