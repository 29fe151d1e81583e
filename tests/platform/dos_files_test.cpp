// File handles: access modes, transfers, truncation, sizes, program files and the fault hook.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_fixture.h"
#include "platform/linux/drives/host_file.h"

namespace {

using platform::Handle;
using platform::kNoHandle;

// Drives file handles through open, transfer, seek and close, and checks both the DOS result and
// what ends up on the host's disk. The Read and Write helpers check the error number themselves
// and hand back what was moved, so a test can state a short transfer and its error together. One
// test goes below the handles to the host transfer loops, and the last puts a hook in front of the
// calls to force errors and short counts.
std::string Read(platform::LinuxDos& dos, Handle h, std::uint16_t count, std::uint8_t expectedError = 0) {
  std::string buffer(count, '\0');
  std::uint16_t done = 0;
  EXPECT_EQ(dos.Read(h, buffer.data(), count, done), expectedError);
  buffer.resize(done);
  return buffer;
}

// Returns the count even when an error is expected, since a failing write may still have moved
// bytes. The count is 16 bits wide, so the input must stay within 65535 bytes.
std::uint16_t Write(platform::LinuxDos& dos, Handle h, std::string_view bytes, std::uint8_t expectedError = 0) {
  std::uint16_t done = 0;
  EXPECT_EQ(dos.Write(h, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done), expectedError);
  return done;
}

TEST(DosFiles, HostTransfersLoopOverShortCounts) {
  // A packet socket hands out one write per read: the kind of short read a loop must cover.
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  ASSERT_EQ(platform::host::WriteAll(ends[1], "abc", 3).error, 0);
  ASSERT_EQ(platform::host::WriteAll(ends[1], "defg", 4).error, 0);
  ::shutdown(ends[1], SHUT_WR);
  char buffer[16] = {};
  // The buffer has room for 16 bytes and only 7 were sent, so the loop must go on after the
  // packets of 3 and 4 until the shutdown reads as the end. With the sending side still open, that
  // last read would wait forever.
  platform::host::Transfer t = platform::host::ReadAll(ends[0], buffer, sizeof buffer);
  EXPECT_EQ(t.error, 0);
  EXPECT_EQ(std::string(buffer, t.bytes), "abcdefg");
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(DosFiles, ReadOnlyFileOpensWithMode0) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/ro.txt", "protected");
  ASSERT_EQ(::chmod(world.Host("c/work/ro.txt").c_str(), 0444), 0);
  platform::LinuxDos dos(world.Config());
  Handle h = kNoHandle;
  ASSERT_EQ(dos.Open("RO.TXT", platform::kReadOnly, h), 0);
  EXPECT_EQ(h, 5);  // the first handle after the five standard ones
  EXPECT_EQ(Read(dos, h, 100), "protected");  // fewer than asked: the end of the file, no error
  EXPECT_EQ(Write(dos, h, "x", 5), 0u);       // a read-only handle
  EXPECT_EQ(dos.Close(h), 0);
  // The first close gave the number up, so it is now an unknown handle.
  EXPECT_EQ(dos.Close(h), 6);
  // Root is not bound by the permission bits, so the refusal can be expected only from other
  // users.
  if (::geteuid() != 0) {
    EXPECT_EQ(dos.Open("RO.TXT", platform::kReadWrite, h), 5);
  }
}

TEST(DosFiles, WriteSeekSizeAndTruncationByAnEmptyWrite) {
  dos_test::DosWorld world;
  platform::LinuxDos dos(world.Config());
  Handle h = kNoHandle;
  ASSERT_EQ(dos.Create("DATA.BIN", h), 0);
  EXPECT_EQ(Write(dos, h, "HELLOWORLD"), 10u);
  std::int32_t value = -1;
  EXPECT_EQ(dos.Size(h, value), 0);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(dos.Seek(h, 5), 0);
  EXPECT_EQ(Read(dos, h, 3), "WOR");
  // The read moved the position to 8. Without this seek the empty write would cut the file there
  // and not at 5.
  EXPECT_EQ(dos.Seek(h, 5), 0);
  EXPECT_EQ(Write(dos, h, ""), 0u);  // 40h with CX=0: the file ends here
  EXPECT_EQ(dos.Size(h, value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(dos.Position(h, value), 0);
  EXPECT_EQ(value, 5);
  // A position before the start of the file is refused with 25.
  EXPECT_EQ(dos.Seek(h, -1), 25);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(world.temp.ReadFile("c/work/DATA.BIN"), "HELLO");

  // Create empties an existing file.
  ASSERT_EQ(dos.Create("data.bin", h), 0);
  // The other spelling must find DATA.BIN, which still held the 5 bytes of HELLO, and empty it.
  EXPECT_EQ(dos.Size(h, value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(dos.Close(h), 0);
}

// DOS must not delete or rename a file that is open (it may write the closed handle's entry back
// over a freed slot): refused as DOS with file sharing refuses it, under any name that reaches it,
// and counted; closed, it goes.
TEST(DosFiles, AFileHeldOpenIsNeitherDeletedNorRenamed) {
  dos_test::DosWorld world;
  platform::LinuxDos dos(world.Config());
  Handle h = kNoHandle;
  ASSERT_EQ(dos.Create("SLICE.000", h), 0);
  EXPECT_EQ(dos.Delete("C:\\WORK\\slice.000"), 5);
  EXPECT_EQ(dos.Rename("SLICE.000", "OTHER.000"), 5);
  EXPECT_EQ(dos.removedWhileOpen, 2u);
  EXPECT_TRUE(world.temp.Exists("c/work/SLICE.000"));
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(dos.Rename("SLICE.000", "OTHER.000"), 0);
  EXPECT_EQ(dos.Delete("OTHER.000"), 0);
  EXPECT_EQ(dos.removedWhileOpen, 2u);
  EXPECT_FALSE(world.temp.Exists("c/work/OTHER.000"));
}

TEST(DosFiles, SizesBeyondTwoGigabytes) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/big.iso", "");
  ASSERT_EQ(::truncate(world.Host("c/work/big.iso").c_str(), 3000000000LL), 0);  // sparse
  platform::LinuxDos dos(world.Config());
  Handle h = kNoHandle;
  ASSERT_EQ(dos.Open("BIG.ISO", 0, h), 0);
  std::int32_t size = 0;
  std::int64_t large = 0;
  EXPECT_EQ(dos.Size(h, size), 0);
  // 3000000000 does not fit in 31 bits, so Size stops at the largest value it can return while
  // LargeSize gives the true one.
  EXPECT_EQ(size, 2147483647);
  EXPECT_EQ(dos.LargeSize(h, large), 0);
  EXPECT_EQ(large, 3000000000LL);
  EXPECT_EQ(dos.Close(h), 0);
}

TEST(DosFiles, ProgramsAreMadeExecutable) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/old.exe", "not yet a program");
  ASSERT_EQ(::chmod(world.Host("c/work/old.exe").c_str(), 0644), 0);
  platform::LinuxDos dos(world.Config());
  const std::pair<const char*, bool> cases[] = {
      {"INSTALL.EXE", true}, {"run.com", true}, {"go.Bat", true}, {"OLD.EXE", true},
      {"data.txt", false},   {"EXE", false},    {"a.exe.txt", false}, {"x.exe2", false},
  };
  for (const auto& [name, executable] : cases) {
    SCOPED_TRACE(name);
    Handle h = kNoHandle;
    ASSERT_EQ(dos.Create(name, h), 0);
    EXPECT_EQ(dos.Close(h), 0);
    struct stat st {};
    ASSERT_EQ(::stat(dos.HostPath(name).c_str(), &st), 0);
    EXPECT_EQ((st.st_mode & S_IXUSR) != 0, executable);
  }
  // A copy made under another name becomes a program by its rename.
  world.temp.WriteFile("c/work/install.$$$", "a program");
  ASSERT_EQ(::chmod(world.Host("c/work/install.$$$").c_str(), 0644), 0);
  ASSERT_EQ(dos.Rename("INSTALL.$$$", "SETUP.EXE"), 0);
  struct stat st {};
  ASSERT_EQ(::stat(world.Host("c/work/SETUP.EXE").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

TEST(DosFiles, FaultHookSeesTheHostPathAndIsObeyed) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/in.txt", "ABCDEFGH");
  platform::LinuxDos dos(world.Config());
  std::vector<std::pair<platform::DosOp, std::string>> calls;
  platform::FaultResult next;
  // The hook captures next by reference, so a value assigned to it governs each later call until
  // it is replaced.
  dos.faultHook = [&](platform::DosOp op, const std::string& path) {
    calls.emplace_back(op, path);
    return next;
  };
  const std::string in = world.Host("c/work/in.txt");
  Handle h = kNoHandle;

  next = {152, {}};
  EXPECT_EQ(dos.Open("IN.TXT", 0, h), 152);
  EXPECT_EQ(h, kNoHandle);
  ASSERT_EQ(calls.back(), std::make_pair(platform::DosOp::kOpen, in));

  next = {};
  ASSERT_EQ(dos.Open("IN.TXT", 2, h), 0);
  // Error 0 with a limit of 3: the read of 8 moves three bytes and leaves the position at 3.
  next = {0, 3};
  EXPECT_EQ(Read(dos, h, 8), "ABC");  // a short read without error
  EXPECT_EQ(calls.back(), std::make_pair(platform::DosOp::kRead, in));
  next = {161, {}};
  // The forced error moves nothing, so the position stays at 3 for the write that follows.
  EXPECT_EQ(Read(dos, h, 8, 161), "");
  next = {39, 2};
  EXPECT_EQ(Write(dos, h, "xyz", 39), 2u);  // the disk fills up after two bytes
  EXPECT_EQ(calls.back(), std::make_pair(platform::DosOp::kWrite, in));
  next = {160, {}};
  EXPECT_EQ(dos.Close(h), 160);
  EXPECT_EQ(calls.back(), std::make_pair(platform::DosOp::kClose, in));
  next = {};
  EXPECT_EQ(dos.Close(h), 0);  // a failed close left the handle open
  // The two bytes written at position 3 replaced D and E of ABCDEFGH.
  EXPECT_EQ(world.temp.ReadFile("c/work/in.txt"), "ABCxyFGH");

  // This error stays in force to the end of the test. Each refused change is also looked up on the
  // host, to show that the hook is asked before the disk is touched.
  next = {5, {}};
  EXPECT_EQ(dos.Create("C:\\OUT.TXT", h), 5);
  EXPECT_EQ(calls.back(), std::make_pair(platform::DosOp::kCreate, world.Host("c/OUT.TXT")));
  EXPECT_FALSE(world.temp.Exists("c/OUT.TXT"));
  EXPECT_EQ(dos.MakeDirectory("NEW"), 5);
  EXPECT_FALSE(world.temp.Exists("c/work/NEW"));
  EXPECT_EQ(dos.Delete("IN.TXT"), 5);
  EXPECT_TRUE(world.temp.Exists("c/work/in.txt"));
  EXPECT_EQ(dos.ChangeDirectory("\\"), 5);
  EXPECT_EQ(calls.back(), std::make_pair(platform::DosOp::kChangeDirectory, world.Host("c")));
  // Free space has no separate error result, so the forced 5 shows only as -1.
  EXPECT_EQ(dos.FreeSpace('C'), -1);
  EXPECT_EQ(calls.back(), std::make_pair(platform::DosOp::kFreeSpace, world.Host("c")));
}

}  // namespace
