// DOS path text taken apart, and paths resolved against the current directory of each drive.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <filesystem>

#include "dos_fixture.h"
#include "platform/linux/drives/dos_path.h"

namespace {

using platform::DosPath;
using platform::ParseDosPath;

// One path and what parsing must give. The fields after error count only when it is 0. A drive of
// 0 means that none was written, and up is the number of ".." left over after they have cancelled
// the names before them.
struct ParseCase {
  std::string text;
  std::uint8_t error;
  char drive;
  bool absolute;
  std::size_t up;
  std::vector<std::string> names;
};

TEST(DosPath, ParsesDriveRootAndNames) {
  // In "a\..\..\b" the first ".." cancels a and the second has nothing left to cancel, so up is 1
  // and names is just b. After a root such leftovers are dropped. The literal "A\x01" "B" is split
  // because B would otherwise be read as a hex digit, and the text with a zero byte needs its
  // length given.
  const ParseCase cases[] = {
      {"C:\\TRAVAIL\\A.TXT", 0, 'C', true, 0, {"TRAVAIL", "A.TXT"}},
      {"c:rel\\x", 0, 'C', false, 0, {"rel", "x"}},
      {"C:", 0, 'C', false, 0, {}},
      {"\\abs", 0, 0, true, 0, {"abs"}},
      {"a/b\\c", 0, 0, false, 0, {"a", "b", "c"}},
      {"x\\\\y\\.\\", 0, 0, false, 0, {"x", "y"}},
      {"..\\..\\x", 0, 0, false, 2, {"x"}},
      {"a\\..\\..\\b", 0, 0, false, 1, {"b"}},
      {"\\..\\..\\x", 0, 0, true, 0, {"x"}},  // never above the root
      {"C:\\..", 0, 'C', true, 0, {}},
      {"\x90T\x90.TXT", 0, 0, false, 0, {"\x90T\x90.TXT"}},  // ÉTÉ.TXT in cp437
      {"", 3, 0, false, 0, {}},
      {"1:\\JEUX", 15, 0, false, 0, {}},
      {"A\x01" "B", 3, 0, false, 0, {}},
      {std::string("A\0B", 3), 3, 0, false, 0, {}},
      {"C:\\DIR\x7F\\F", 3, 0, false, 0, {}},
      {"a*b", 3, 0, false, 0, {}},
      {"C:\\x\\y?", 3, 0, false, 0, {}},
      {"ab:c", 3, 0, false, 0, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    DosPath path;
    ASSERT_EQ(ParseDosPath(c.text, path), c.error);
    // After an error nothing is asked of the fields of path. The codes differ by cause: 15 for a
    // drive that is no letter, 3 for text that is no valid path.
    if (c.error != 0) continue;
    EXPECT_EQ(path.drive, c.drive);
    EXPECT_EQ(path.absolute, c.absolute);
    EXPECT_EQ(path.up, c.up);
    EXPECT_EQ(path.names, c.names);
  }
}

// Gives each test a fresh world with the same small tree. The folder d is on the host in each of
// them but becomes drive D: only through WithD.
class DosDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    world.temp.WriteFile("c/travail/sub/f.txt", "f");
    world.temp.WriteFile("c/work/w.txt", "w");
    world.temp.WriteFile("d/data/x", "x");
  }
  platform::DosConfig WithD() {
    platform::DosConfig config = world.Config();
    config.environment["TRONSEK_DRIVE_D"] = world.Host("d");
    return config;
  }
  // Letter 0 asks for the current drive. The check is an EXPECT because an ASSERT cannot be used
  // in a function that returns a value; after a failure the text is still returned and compared.
  std::string Current(platform::LinuxDos& dos, char letter) {
    ShortString out;
    EXPECT_EQ(dos.CurrentDirectory(letter, out), 0);
    return harness::Str(out);
  }
  dos_test::DosWorld world;
};

TEST_F(DosDrives, EachDriveKeepsItsOwnCurrentDirectory) {
  platform::LinuxDos dos(WithD());
  ASSERT_EQ(dos.setupError(), "");
  EXPECT_EQ(dos.CurrentDrive(), 'C');
  EXPECT_EQ(Current(dos, 0), "C:\\work");
  EXPECT_EQ(Current(dos, 'd'), "D:\\");

  EXPECT_EQ(dos.ChangeDirectory(".."), 0);
  EXPECT_EQ(Current(dos, 'C'), "C:\\");
  EXPECT_EQ(dos.ChangeDirectory(".."), 0);  // the root has no parent
  EXPECT_EQ(Current(dos, 'C'), "C:\\");
  // Slashes work like backslashes, and the names are matched in any case.
  EXPECT_EQ(dos.ChangeDirectory("TRAVAIL/SUB"), 0);
  EXPECT_EQ(Current(dos, 'C'), "C:\\travail\\sub");  // the host's spelling

  EXPECT_EQ(dos.ChangeDirectory("D:data"), 0);  // another drive: the current drive stays
  EXPECT_EQ(dos.CurrentDrive(), 'C');
  EXPECT_EQ(Current(dos, 'D'), "D:\\data");
  EXPECT_EQ(Current(dos, 'C'), "C:\\travail\\sub");

  EXPECT_EQ(dos.SelectDrive('d'), 0);
  EXPECT_EQ(Current(dos, 0), "D:\\data");
  // A bare name starts from the current folder of the current drive, D:\data; a leading backslash
  // starts from the root of D:; "C:f.txt" starts from the folder that C: kept while D: was
  // selected.
  EXPECT_EQ(dos.HostPath("x"), world.Host("d/data/x"));
  EXPECT_EQ(dos.HostPath("\\x"), world.Host("d/x"));
  EXPECT_EQ(dos.HostPath("C:f.txt"), world.Host("c/travail/sub/f.txt"));
  // From C:\travail\sub two of the four ".." reach the root and the others change nothing. W
  // matches no entry there, so it keeps the spelling it was typed in.
  EXPECT_EQ(dos.HostPath("C:..\\..\\..\\..\\W"), world.Host("c/W"));
  EXPECT_EQ(dos.HostPath("C:\\WORK\\W.TXT"), world.Host("c/work/w.txt"));
  EXPECT_EQ(dos.HostPath("C:"), world.Host("c/travail/sub"));

  // A missing folder and a plain file both give 3, and a failed change leaves the current
  // directory as it was.
  EXPECT_EQ(dos.ChangeDirectory("C:\\nothere"), 3);
  EXPECT_EQ(dos.ChangeDirectory("C:\\work\\w.txt"), 3);
  EXPECT_EQ(Current(dos, 'C'), "C:\\travail\\sub");
}

TEST_F(DosDrives, UnmappedDrivesAreInvalid) {
  platform::LinuxDos dos(world.Config());
  platform::Handle h = platform::kNoHandle;
  ShortString out;
  // A letter with no folder behind it and a character that is no letter give the same 15, and the
  // current drive does not move.
  EXPECT_EQ(dos.SelectDrive('Q'), 15);
  EXPECT_EQ(dos.SelectDrive('1'), 15);
  EXPECT_EQ(dos.CurrentDrive(), 'C');
  EXPECT_EQ(dos.CurrentDirectory('Q', out), 15);
  EXPECT_EQ(dos.Open("Q:\\X", 0, h), 15);
  EXPECT_EQ(dos.MakeDirectory("1:\\JEUX"), 15);
  // HostPath has no error code to return, so an empty string is its refusal.
  EXPECT_EQ(dos.HostPath("Q:\\X"), "");
}

TEST_F(DosDrives, NothingResolvesOutsideTheMappedFolder) {
  world.temp.WriteFile("outside/secret.txt", "s");
  ASSERT_EQ(::symlink(world.Host("outside").c_str(), world.Host("c/out").c_str()), 0);
  ASSERT_EQ(::symlink(world.Host("outside/secret.txt").c_str(), world.Host("c/lf").c_str()), 0);
  // The target does not exist. A Create that followed this link would make a file outside the
  // drive, which the check for outside/made below would show.
  ASSERT_EQ(::symlink(world.Host("outside/made").c_str(), world.Host("c/dangling").c_str()), 0);
  ASSERT_EQ(::symlink(world.Host("c/work").c_str(), world.Host("c/inlink").c_str()), 0);
  platform::LinuxDos dos(world.Config());
  platform::Handle h = platform::kNoHandle;

  EXPECT_EQ(dos.Open("C:\\out\\secret.txt", 0, h), 5);
  // The link is called lf on the host, so the refusal must also hold for a name found in another
  // case.
  EXPECT_EQ(dos.Open("C:\\LF", 0, h), 5);
  EXPECT_EQ(dos.Create("C:\\dangling", h), 5);
  EXPECT_FALSE(world.temp.Exists("outside/made"));
  EXPECT_EQ(dos.ChangeDirectory("C:\\out"), 5);
  EXPECT_EQ(dos.MakeDirectory("C:\\out\\new"), 5);
  EXPECT_EQ(dos.Delete("C:\\out\\secret.txt"), 5);
  // An error code alone would not prove that nothing was deleted, so the file itself is looked
  // for.
  EXPECT_TRUE(world.temp.Exists("outside/secret.txt"));
  EXPECT_EQ(dos.HostPath("C:\\out\\secret.txt"), "");
  // ".." stops at the drive's root, so the folder above C: cannot be named at all.
  EXPECT_EQ(dos.Open("..\\..\\..\\outside\\secret.txt", 0, h), 3);
  // The ".." is dropped at the root, so this names an entry called outside in C: itself, not the
  // folder beside it.
  EXPECT_EQ(dos.HostPath("\\..\\outside"), world.Host("c/outside"));
  // A link that stays inside the drive is an ordinary folder.
  ASSERT_EQ(dos.Open("C:\\inlink\\w.txt", 0, h), 0);
  EXPECT_EQ(dos.Close(h), 0);
}

// A folder of the drive swapped for a link to outside it while the program runs, with no wait
// for the user in between: the very next call through it is refused, whichever way the path
// reaches it (as typed in any case, spelled as on the host, through the current directory).
TEST_F(DosDrives, AFolderTurnedIntoALinkOutsideIsRefusedAtTheNextCall) {
  struct Case {
    const char* what;
    std::string changeTo;  // the current directory before the swap, empty for none
    std::string path;
  };
  const Case cases[] = {
      {"typed in another case", "", "C:\\SUB\\F.TXT"},
      {"spelled as on the host", "", "C:\\sub\\f.txt"},
      {"from the current directory", "C:\\SUB", "F.TXT"},
      {"a folder below it", "", "C:\\SUB\\IN\\G.TXT"},
  };
  world.temp.WriteFile("outside/f.txt", "secret");
  world.temp.WriteFile("outside/in/g.txt", "secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the link left by the case before; remove_all deletes a link without following it.
    // Were it still there, the two writes below would go through it into the outside folder.
    std::filesystem::remove_all(world.Host("c/sub"));
    world.temp.WriteFile("c/sub/f.txt", "mine");
    world.temp.WriteFile("c/sub/in/g.txt", "mine");
    platform::LinuxDos dos(world.Config());
    platform::Handle h = platform::kNoHandle;
    if (!c.changeTo.empty()) {
      ASSERT_EQ(dos.ChangeDirectory(c.changeTo), 0);
    }
    // The path has to work once before the swap, so that whatever the services remember of it is
    // in place when the folder changes.
    ASSERT_EQ(dos.Open(c.path, 0, h), 0);
    EXPECT_EQ(dos.Close(h), 0);

    // The real folder has to go first, because symlink fails on a name that exists.
    std::filesystem::remove_all(world.Host("c/sub"));
    ASSERT_EQ(::symlink(world.Host("outside").c_str(), world.Host("c/sub").c_str()), 0);
    EXPECT_EQ(dos.Open(c.path, 0, h), 5);
    // Create would empty a file it reached, so the contents of the outside files are compared
    // afterwards, not just the code.
    EXPECT_EQ(dos.Create(c.path, h), 5);
    EXPECT_EQ(dos.HostPath(c.path), "");
    EXPECT_EQ(world.temp.ReadFile("outside/f.txt"), "secret");
    EXPECT_EQ(world.temp.ReadFile("outside/in/g.txt"), "secret");
  }
}

// Where the host has no openat2 (an older kernel, a sandbox that refuses it), files still open
// by the walk of every name, and nothing outside the drive opens through a link.
TEST_F(DosDrives, WithoutOpenat2FilesOpenByTheirNamesAndNothingOutside) {
  world.temp.WriteFile("outside/f.txt", "secret");
  for (int refusal : {ENOSYS, EPERM}) {
    SCOPED_TRACE(refusal);
    // A seccomp filter cannot be taken off again, so it is set in a child and the test process
    // keeps its openat2. The child leaves through _exit on each path, so no destructor or gtest
    // code runs in it, and its exit code tells the parent which step failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // From here on openat2 fails as the host would have it fail.
      sock_filter rules[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(refusal)),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      // The four rules load the number of the system call and compare it with openat2: on a match
      // the next rule returns the chosen errno, otherwise one rule is skipped and the call is
      // allowed.
      sock_fprog program{static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
      // Without PR_SET_NO_NEW_PRIVS an unprivileged process may not install a filter, so it comes
      // first.
      if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        ::_exit(10);
      }
      // Built after the filter is in place, so that the refusal already holds for its constructor.
      platform::LinuxDos dos(world.Config());
      platform::Handle h = platform::kNoHandle;
      std::uint16_t done = 0;
      char byte = 0;
      // The second round covers opens made after openat2 has already been refused once.
      for (int round = 0; round < 2; ++round) {
        if (dos.Open("C:\\travail\\sub\\f.txt", platform::kReadOnly, h) != 0) ::_exit(11);
        if (dos.Read(h, &byte, 1, done) != 0 || done != 1 || byte != 'f' || dos.Close(h) != 0) ::_exit(12);
        if (dos.Open("C:\\TRAVAIL\\SUB\\F.TXT", platform::kReadWrite, h) != 0 || dos.Close(h) != 0) ::_exit(13);
      }
      // The child has its own memory but shares the files, so this swap is seen by the parent,
      // which has to put the folder back.
      std::filesystem::remove_all(world.Host("c/travail/sub"));
      if (::symlink(world.Host("outside").c_str(), world.Host("c/travail/sub").c_str()) != 0) ::_exit(14);
      if (dos.Open("C:\\travail\\sub\\f.txt", platform::kReadOnly, h) != 5) ::_exit(15);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 10 means that the filter could not be set, which says nothing about the drives, so the test
    // is skipped. 11 to 15 are real failures and show in the check below.
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "this host lets no process filter its own system calls (seccomp)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Deletes the link itself, not its target, and has to come before the write, which would
    // otherwise go through the link. The next refusal then starts from the same tree.
    std::filesystem::remove(world.Host("c/travail/sub"));
    world.temp.WriteFile("c/travail/sub/f.txt", "f");
  }
}

TEST(DosArgument, HostPathsBecomeDosPathsThroughTheDriveTable) {
  dos_test::DosWorld world;
  world.temp.WriteFile("d/x.zip", "z");
  platform::DosConfig config = world.Config();
  config.environment.erase("TRONSEK_DRIVE_C");  // C: is the host root
  config.environment["TRONSEK_DRIVE_D"] = world.Host("d");
  platform::LinuxDos dos(config);
  ASSERT_EQ(dos.setupError(), "");
  // The dos text is compared only where ok is true.
  struct Case {
    std::string argument;
    bool ok;
    std::string dos;
  };
  // The host paths are worked out as text, as most of these files do not exist: in
  // "/a/./b/../c//d.zip" the "." and the double slash vanish and ".." cancels b. The folder of D:
  // also lies below C:, the host root, yet the closer drive is chosen. Relative paths stay
  // relative and get no drive.
  const Case cases[] = {
      {"/home/me/big.zip", true, "C:\\home\\me\\big.zip"},
      {"/", true, "C:\\"},
      {"/a/./b/../c//d.zip", true, "C:\\a\\c\\d.zip"},
      {world.Host("d/x.zip"), true, "D:\\x.zip"},  // the longest match wins
      {world.Host("d"), true, "D:\\"},
      {world.Host("floppies/disk001/s.000"), true, "A:\\s.000"},
      {"rel/dir/f.zip", true, "rel\\dir\\f.zip"},
      {"caf\xC3\xA9.zip", true, "caf\x82.zip"},
      {"", true, ""},
      {"bad\xFF.zip", false, ""},
      {"/\xE6\x97\xA5.zip", false, ""},  // 日 has no cp437 form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    std::string out;
    EXPECT_EQ(dos.ArgumentToDos(c.argument, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.dos);
    }
  }
}

TEST(DosArgument, PathsOutsideEveryDriveAreRefusedUnlessALinkLeadsIn) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/f.zip", "z");
  // The link stands beside the folder of C:, so a path through it is below no drive as written. It
  // is accepted because the place it leads to is in C:, and it comes out as that place, without
  // the link's name.
  ASSERT_EQ(::symlink(world.Host("c").c_str(), world.Host("link").c_str()), 0);
  platform::LinuxDos dos(world.Config());
  std::string out;
  EXPECT_FALSE(dos.ArgumentToDos("/etc/passwd", out));
  EXPECT_TRUE(dos.ArgumentToDos(world.Host("link/work/f.zip"), out));
  EXPECT_EQ(out, "C:\\work\\f.zip");
}

}  // namespace
