// Names matched as on FAT: case-insensitively, in cp437, against UTF-8 host folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "dos_fixture.h"
#include "platform/linux/drives/name_lookup.h"

namespace {

// While it lives no file handle is left: the limit brought down to the lowest free handle.
class NoHandleLeft {
 public:
  NoHandleLeft() {
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowestFree < 0) return;
    saved_ = ::getrlimit(RLIMIT_NOFILE, &limit_) == 0;
    ::close(lowestFree);
    rlimit none = limit_;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ok_ = saved_ && ::setrlimit(RLIMIT_NOFILE, &none) == 0;
  }
  ~NoHandleLeft() {
    if (saved_) ::setrlimit(RLIMIT_NOFILE, &limit_);
  }
  NoHandleLeft(const NoHandleLeft&) = delete;
  NoHandleLeft& operator=(const NoHandleLeft&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit limit_{};
  bool saved_ = false, ok_ = false;
};

// Returns once a change made now gives `folder` a later status change time than it has: past
// the step of the file system's clock, however long that step is here (none where the kernel
// gives fine times to a file whose times were just looked at). A file beside the folder is
// touched until its own change time is later.
void PastTheClockStep(const dos_test::DosWorld& world, const std::string& folder) {
  struct stat was {}, probe {};
  ASSERT_EQ(::stat(folder.c_str(), &was), 0);
  const std::string path = world.Host("clock-probe");
  world.temp.WriteFile("clock-probe", "");
  do {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0);
    ASSERT_EQ(::stat(path.c_str(), &probe), 0);
  } while (probe.st_ctim.tv_sec < was.st_ctim.tv_sec ||
           (probe.st_ctim.tv_sec == was.st_ctim.tv_sec && probe.st_ctim.tv_nsec <= was.st_ctim.tv_nsec));
}

TEST(DosNames, LookUpFindsTheExactSpellingFirstThenAnyCase) {
  dos_test::DosWorld world;
  for (const char* name : {"Readme.TXT", "caf\xC3\xA9.txt", "Both", "BOTH", "\xC3\x89t\xC3\xA9", "bad\xFF.txt", "LISEZMOI"}) {
    world.temp.WriteFile(std::string("c/") + name, "x");
  }
  const std::string folder = world.Host("c");
  struct Case {
    std::string dosName;  // cp437
    std::string host;     // UTF-8; empty: not found
  };
  const Case cases[] = {
      {"README.TXT", "Readme.TXT"},
      {"readme.txt", "Readme.TXT"},
      {"Both", "Both"},             // exact, although BOTH also matches
      {"BOTH", "BOTH"},
      {"both", "BOTH"},             // no exact one: the first in byte order
      {"CAF\x90.TXT", "caf\xC3\xA9.txt"},  // CAFÉ.TXT finds café.txt
      {"caf\x82.TXT", "caf\xC3\xA9.txt"},
      {"CAFE.TXT", ""},             // é is not e
      {"\x82T\x82", "\xC3\x89t\xC3\xA9"},  // été finds Été
      {"LISEZMOI.", "LISEZMOI"},    // a trailing dot names the same file
      {"lisezmoi...", "LISEZMOI"},
      {"bad\xFF.txt", ""},          // the host name is not UTF-8: never matched
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosName);
    std::optional<std::string> found = platform::LookUpName(folder, c.dosName);
    EXPECT_EQ(found.value_or(""), c.host);
  }
}

TEST(DosNames, CreatedEntriesKeepTheSpellingTheyWereGiven) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/Archive.000", "old contents");
  platform::LinuxDos dos(world.Config());
  platform::Handle h = platform::kNoHandle;

  ASSERT_EQ(dos.Create("Donn\x82" "es.TXT", h), 0);  // Données.TXT
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_TRUE(world.temp.Exists("c/work/Donn\xC3\xA9" "es.TXT"));

  // An existing file of the same name up to case is emptied, not doubled.
  ASSERT_EQ(dos.Create("ARCHIVE.000", h), 0);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(world.temp.ReadFile("c/work/Archive.000"), "");
  EXPECT_FALSE(world.temp.Exists("c/work/ARCHIVE.000"));

  ASSERT_EQ(dos.MakeDirectory("C:\\Jeux"), 0);
  EXPECT_EQ(dos.MakeDirectory("C:\\JEUX"), 5);
  ASSERT_EQ(dos.Create("C:\\JEUX\\SLICE.", h), 0);  // the dot that OpenExisting adds
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_TRUE(world.temp.Exists("c/Jeux/SLICE"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(world.Host("c"))) ++entries;
  EXPECT_EQ(entries, 2u);  // work and Jeux
}

}  // namespace

namespace {

std::string ReadAll(platform::LinuxDos& dos, const std::string& path) {
  platform::Handle h = platform::kNoHandle;
  if (dos.Open(path, platform::kReadOnly, h) != 0) return "(not opened)";
  char buffer[64];
  std::uint16_t done = 0;
  dos.Read(h, buffer, sizeof buffer, done);
  dos.Close(h);
  return std::string(buffer, done);
}

TEST(DosNames, LongHostNamesReachTheProgramsAsAliasesThatLeadBack) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/my_backup_archive.tar.gz", "archive");
  world.temp.WriteFile("c/work/read me.txt", "read me");
  world.temp.WriteFile("c/work/\xE6\x97\xA5.txt", "sun");  // 日.txt: no cp437 form, reached by its alias only
  world.temp.WriteFile("c/Documents/notes.txt", "notes");
  platform::LinuxDos dos(world.Config());

  struct Case {
    std::string argument;  // host text
    std::string dos;
    std::string contents;
  };
  const Case cases[] = {
      {"my_backup_archive.tar.gz", "MYBACK~1.GZ", "archive"},
      {"./read me.txt", ".\\README~1.TXT", "read me"},
      {world.Host("c/Documents/notes.txt"), "C:\\DOCUME~1\\notes.txt", "notes"},
      {"../Documents/notes.txt", "..\\DOCUME~1\\notes.txt", "notes"},
      {"new_file.tar.gz", "new_file.tar.gz", "(not opened)"},  // nothing there yet: as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    std::string out;
    ASSERT_TRUE(dos.ArgumentToDos(c.argument, out));
    EXPECT_EQ(out, c.dos);
    EXPECT_EQ(ReadAll(dos, out), c.contents);
  }
  std::string sun;
  ASSERT_TRUE(dos.ArgumentToDos("\xE6\x97\xA5.txt", sun));
  EXPECT_EQ(ReadAll(dos, sun), "sun");

  // Typed in any case; the long name itself still opens the file.
  EXPECT_EQ(ReadAll(dos, "myback~1.gz"), "archive");
  EXPECT_EQ(ReadAll(dos, "read me.txt"), "read me");
  EXPECT_EQ(ReadAll(dos, "MYBACK~2.GZ"), "(not opened)");

  // A folder: entered by its alias, listed by it.
  ASSERT_EQ(dos.ChangeDirectory("C:\\DOCUME~1"), 0);
  ShortString current;
  ASSERT_EQ(dos.CurrentDirectory('C', current), 0);
  EXPECT_EQ(harness::Str(current), "C:\\DOCUME~1");
  EXPECT_EQ(ReadAll(dos, "NOTES.TXT"), "notes");
}

TEST(DosNames, AnAliasKeepsItsFileForTheRunWhateverIsAddedToTheFolder) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/my_backup_archive.tar.gz", "archive");
  platform::LinuxDos dos(world.Config());
  std::string alias;
  ASSERT_TRUE(dos.ArgumentToDos("my_backup_archive.tar.gz", alias));
  ASSERT_EQ(alias, "MYBACK~1.GZ");

  // "my backup.tar.gz" comes first in byte order: a new run numbers it first, this one keeps
  // the alias it has handed out.
  world.temp.WriteFile("c/work/my backup.tar.gz", "other");
  EXPECT_EQ(ReadAll(dos, "MYBACK~1.GZ"), "archive");
  std::string other;
  ASSERT_TRUE(dos.ArgumentToDos("my backup.tar.gz", other));
  EXPECT_EQ(other, "MYBACK~2.GZ");
  EXPECT_EQ(ReadAll(dos, other), "other");

  platform::LinuxDos nextRun(world.Config());
  EXPECT_EQ(ReadAll(nextRun, "MYBACK~1.GZ"), "other");
}

// A folder whose entries take several reads of the host (a thousand long names) is listed
// whole: names in another case are found whatever read brings their entry.
TEST(DosNames, AFolderOfAThousandEntriesIsListedWhole) {
  dos_test::DosWorld world;
  for (int i = 0; i < 1000; ++i) {
    world.temp.WriteFile("c/big/entry number " + std::to_string(1000 + i) + " with a rather long name.Txt", std::to_string(i));
  }
  world.temp.WriteFile("c/big/Last.Txt", "last");
  platform::LinuxDos dos(world.Config());
  EXPECT_EQ(ReadAll(dos, "C:\\BIG\\LAST.TXT"), "last");
  EXPECT_EQ(ReadAll(dos, "C:\\BIG\\ENTRY NUMBER 1999 WITH A RATHER LONG NAME.TXT"), "999");
  EXPECT_EQ(ReadAll(dos, "C:\\BIG\\ENTRY NUMBER 1000 WITH A RATHER LONG NAME.TXT"), "0");
}

// Out of file handles, a folder cannot be listed: a name spelled in another case than the host's
// is then neither found nor missing. Each service reports too many open files (4), and nothing
// is made beside an entry it could not see.
TEST(DosNames, AFolderThatCannotBeListedIsAFailureNotAMissingName) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/archive.zip", "archive");
  world.temp.WriteFile("c/work/old.txt", "old");
  world.temp.WriteFile("c/work/my_backup_archive.tar.gz", "backup");
  std::filesystem::create_directories(world.Host("c/work/Jeux"));
  platform::LinuxDos dos(world.Config());
  ShortString name;
  struct Case {
    const char* what;
    std::function<std::uint8_t()> call;
  };
  const Case cases[] = {
      {"delete", [&] { return dos.Delete("ARCHIVE.ZIP"); }},
      {"rename onto it", [&] { return dos.Rename("old.txt", "ARCHIVE.ZIP"); }},
      {"make the folder", [&] { return dos.MakeDirectory("JEUX"); }},
      {"enter the folder", [&] { return dos.ChangeDirectory("JEUX"); }},
      {"a path through it", [&] { return dos.Delete("JEUX\\NONE.TXT"); }},
      {"short name", [&] { return dos.ShortName("my_backup_archive.tar.gz", name); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t result = 0;
    {
      NoHandleLeft none;
      ASSERT_TRUE(none.ok());
      result = c.call();
    }
    EXPECT_EQ(result, 4);
  }
  EXPECT_TRUE(name.empty());
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(world.Host("c/work"))) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Jeux", "archive.zip", "my_backup_archive.tar.gz", "old.txt"}));
  // With handles again, the same names are found.
  EXPECT_EQ(dos.ChangeDirectory("JEUX"), 0);
  EXPECT_EQ(dos.ShortName("..\\my_backup_archive.tar.gz", name), 0);
  EXPECT_EQ(harness::Str(name), "MYBACK~1.GZ");
}

// A folder's listing is kept for the lookups that follow while the folder stays as it was: an
// entry added, removed or renamed after it was read, by this program or another, is seen at the
// next lookup, also when the change comes at once after a reading (a kept listing is then one
// that had been still for seconds), and also through an alias handed out before.
TEST(DosNames, AListingKeptForLaterLookupsGivesWayToAnyChangeOfItsFolder) {
  struct Case {
    const char* what;
    std::function<void(const dos_test::DosWorld& w)> change;
    std::string dosName;
    std::string host;  // empty: not found
  };
  const Case cases[] = {
      {"an entry added", [](const dos_test::DosWorld& w) { w.temp.WriteFile("c/work/Other.txt", "o"); }, "OTHER.TXT", "Other.txt"},
      {"an entry added as written", [](const dos_test::DosWorld& w) { w.temp.WriteFile("c/work/README.TXT", "R"); },
       "README.TXT", "README.TXT"},
      {"an entry removed", [](const dos_test::DosWorld& w) { std::filesystem::remove(w.Host("c/work/Readme.TXT")); }, "README.TXT", ""},
      {"an entry renamed", [](const dos_test::DosWorld& w) {
         std::filesystem::rename(w.Host("c/work/Readme.TXT"), w.Host("c/work/LisezMoi"));
       },
       "LISEZMOI", "LisezMoi"},
      {"a long name taking the alias's place",
       [](const dos_test::DosWorld& w) {
         std::filesystem::rename(w.Host("c/work/my_backup_archive.tar.gz"), w.Host("c/work/gone.tar.gz"));
         w.temp.WriteFile("c/work/Myback~1.gz", "short");
       },
       "MYBACK~1.GZ", "Myback~1.gz"},
  };
  struct Timing {
    const char* what;
    time_t settledSeconds;
    bool pause;  // the change past the step of the file system's clock
  };
  // A file's times may run a little ahead of the coarse clock the age is read from: a listing
  // counts as settled at once only with a margin below zero.
  const Timing timings[] = {{"every listing kept, changed later", -60, true},
                            {"as the program keeps them, changed at once", 3, false}};
  for (const Timing& t : timings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t.what) + ": " + c.what);
      dos_test::DosWorld world;
      world.temp.WriteFile("c/work/Readme.TXT", "r");
      world.temp.WriteFile("c/work/my_backup_archive.tar.gz", "b");
      const std::string folder = world.Host("c/work");
      platform::FolderNames names;
      names.settledSeconds = t.settledSeconds;
      struct stat status {}, entry {};
      ASSERT_EQ(::stat(folder.c_str(), &status), 0);
      ASSERT_EQ(names.LookUp(folder, status, "readme.txt", entry).value_or(""), "Readme.TXT");
      ASSERT_EQ(names.DosNameOf(folder, "my_backup_archive.tar.gz"), "MYBACK~1.GZ");
      if (t.pause) PastTheClockStep(world, folder);
      c.change(world);
      ASSERT_EQ(::stat(folder.c_str(), &status), 0);
      EXPECT_EQ(names.LookUp(folder, status, c.dosName, entry).value_or(""), c.host);
    }
  }
}

// What an open in one call takes for the host spelling, without reading the folder: only what a
// lookup would find, and nothing when that cannot be told (the open then looks at every name).
TEST(DosNames, TheSpellingKnownWithoutReadingTheFolderIsTheLookupsOwn) {
  struct Case {
    const char* what;
    std::function<void(platform::FolderNames& names, const dos_test::DosWorld& w)> change;
    std::string folder;  // below the world
    std::string dosName;
    std::string spelled;  // empty: cannot be told
  };
  const auto none = [](platform::FolderNames&, const dos_test::DosWorld&) {};
  const Case cases[] = {
      {"a folder never read: as written", none, "c/other", "ANY.TXT", "ANY.TXT"},
      {"in another case", none, "c/work", "README.TXT", "Readme.TXT"},
      {"an alias", none, "c/work", "MYBACK~1.GZ", "my_backup_archive.tar.gz"},
      {"as on the host", none, "c/work", "Readme.TXT", "Readme.TXT"},
      {"not there", none, "c/work", "NONE.TXT", ""},
      {"an entry added as written since", [](platform::FolderNames&, const dos_test::DosWorld& w) {
         w.temp.WriteFile("c/work/README.TXT", "R");
       },
       "c/work", "README.TXT", ""},
      {"forgotten at a wait, another case: read again", [](platform::FolderNames& n, const dos_test::DosWorld&) { n.Forget(); },
       "c/work", "README.TXT", "Readme.TXT"},
      {"forgotten, then renamed", [](platform::FolderNames& n, const dos_test::DosWorld& w) {
         n.Forget();
         std::filesystem::rename(w.Host("c/work/Readme.TXT"), w.Host("c/work/readme.txt"));
       },
       "c/work", "README.TXT", ""},
      {"forgotten at a wait, a name it lacked", [](platform::FolderNames& n, const dos_test::DosWorld&) { n.Forget(); },
       "c/work", "OTHER.TXT", ""},
      {"forgotten, a name it lacked, an entry made since", [](platform::FolderNames& n, const dos_test::DosWorld&) {
         n.Forget();
         n.Made();
       },
       "c/work", "OTHER.TXT", "OTHER.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dos_test::DosWorld world;
    world.temp.WriteFile("c/work/Readme.TXT", "r");
    world.temp.WriteFile("c/work/my_backup_archive.tar.gz", "b");
    const std::string folder = world.Host("c/work");
    platform::FolderNames names;
    names.settledSeconds = -60;  // every listing kept at once (see above)
    struct stat status {}, entry {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    ASSERT_EQ(names.LookUp(folder, status, "readme.txt", entry).value_or(""), "Readme.TXT");
    PastTheClockStep(world, folder);
    c.change(names, world);
    bool verify = false;
    std::string spelled = names.KnownSpelling(world.Host(c.folder), c.dosName, verify);
    if (verify && !names.StillSpelled(world.Host(c.folder), c.dosName, spelled)) spelled.clear();
    EXPECT_EQ(spelled, c.spelled);
  }
}

// What is kept is used: a folder read once answers again while it cannot be read any more (no
// handle left), until the program forgets it at a wait for the user.
TEST(DosNames, AKeptListingAnswersUntilForgotten) {
  dos_test::DosWorld world;
  world.temp.WriteFile("c/work/Readme.TXT", "r");
  const std::string folder = world.Host("c/work");
  platform::FolderNames names;
  names.settledSeconds = -60;  // every listing kept at once (see above)
  struct stat status {}, entry {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  ASSERT_EQ(names.LookUp(folder, status, "README.TXT", entry).value_or(""), "Readme.TXT");
  EXPECT_TRUE(S_ISREG(entry.st_mode));
  std::uint8_t kept = 0, forgotten = 0;
  std::string found;
  bool foundAfter = false;
  {
    NoHandleLeft none;
    ASSERT_TRUE(none.ok());
    found = names.LookUp(folder, status, "readme.txt", entry, &kept).value_or("");
    names.Forget();
    foundAfter = names.LookUp(folder, status, "readme.txt", entry, &forgotten).has_value();
  }
  EXPECT_EQ(found, "Readme.TXT");
  EXPECT_EQ(kept, 0);
  EXPECT_FALSE(foundAfter);
  EXPECT_EQ(forgotten, 4);
}

}  // namespace
