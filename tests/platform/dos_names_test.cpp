// Names matched as on FAT: case-insensitively, in cp437, against UTF-8 host folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos_fixture.h"
#include "platform/linux/name_lookup.h"

namespace {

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
  platform::Dos dos(world.Config());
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
