// Host errors as DOS error numbers: the table, and the cases decided by looking at the disk.
#include <gtest/gtest.h>

#include <set>

#include "dos_fixture.h"
#include "platform/linux/drives/dos_errors.h"

namespace {

using platform::DosErrorFromErrno;
using platform::Medium;

TEST(DosErrors, ErrnoTable) {
  struct Case {
    int hostError;
    std::uint8_t onRead;
    std::uint8_t onChange;
  };
  // EIO is the only row whose two columns differ: the same host error gives 161 under
  // Medium::kRead and 160 under Medium::kChange, so the medium has to reach the lookup.
  const Case cases[] = {
      {ENOENT, 2, 2},       {ENOTDIR, 3, 3},      {EACCES, 5, 5},       {EPERM, 5, 5},
      {EROFS, 5, 5},        {EMFILE, 4, 4},       {ENFILE, 4, 4},       {EBADF, 6, 6},
      {ENOMEM, 8, 8},       {ENODEV, 152, 152},   {ENXIO, 152, 152},    {ENOMEDIUM, 152, 152},
      {ENOTCONN, 152, 152}, {ESTALE, 152, 152},   {EIO, 161, 160},      {ENOSPC, 39, 39},
      {EDQUOT, 39, 39},     {EINVAL, 31, 31},     {EAGAIN, 31, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostError);
    EXPECT_EQ(DosErrorFromErrno(c.hostError, Medium::kRead), c.onRead);
    EXPECT_EQ(DosErrorFromErrno(c.hostError, Medium::kChange), c.onChange);
  }
  // The cases above can't show a repeated errno in kErrnoRules itself; insert() returns false in
  // .second for a value already in the set, which exposes one.
  std::set<int> seen;
  for (const platform::ErrnoRule& rule : platform::kErrnoRules) {
    EXPECT_TRUE(seen.insert(rule.hostError).second) << "errno listed twice: " << rule.hostError;
  }
}

TEST(DosErrors, MissingFileOrMissingFolder) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/file.txt", "x");
  platform::LinuxDos dos(world.Config());
  platform::Handle h = platform::kNoHandle;
  struct Case {
    const char* path;
    std::uint8_t open;
    std::uint8_t erase;
  };
  // A missing last name gives 2, but a path that fails before its last name gives 3: missing.txt
  // against C:\nodir\x.txt.
  const Case cases[] = {
      {"missing.txt", 2, 2},
      {"C:\\nodir\\x.txt", 3, 3},
      {"file.txt\\x", 3, 3},    // a file used as a folder
      {"C:\\work", 5, 5},       // a folder is no file
      {"C:\\", 5, 5},
      {"bad\x01name", 3, 3},
      {"", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dos.Open(c.path, 0, h), c.open);
    // A failed Open must leave h untouched; h is shared by all the cases, so a stray value would
    // fail the later ones too.
    EXPECT_EQ(h, platform::kNoHandle);
    EXPECT_EQ(dos.Delete(c.path), c.erase);
  }
  EXPECT_EQ(dos.Create("C:\\nodir\\x.txt", h), 3);
  EXPECT_EQ(dos.MakeDirectory("C:\\nodir\\sub"), 3);
  // file.txt exists in the working directory, so the 12 comes from the mode and not from a failed
  // lookup.
  EXPECT_EQ(dos.Open("file.txt", 3, h), 12);  // no such access mode
  std::uint16_t done = 0;
  std::uint8_t byte = 0;
  // No open or create has succeeded here, so 42 can't be a handle this test was given.
  EXPECT_EQ(dos.Read(42, &byte, 1, done), 6);
  EXPECT_EQ(dos.Close(42), 6);
}

}  // namespace
