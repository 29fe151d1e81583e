// The 8.3 aliases of long host names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/drives/short_names.h"

namespace {

TEST(ShortNames, WhatCountsAsShortAlready) {
  struct Case {
    const char* name;
    bool isShort;
  };
  const Case cases[] = {
      {"ARCHIVE.ZIP", true}, {"big.zip", true}, {"DISK001", true}, {"MYBACK~1.GZ", true}, {"A.B", true},
      {"ABCDEFGH.IJK", true},
      {"ABCDEFGHI", false},       // a stem of 9
      {"ABC.DEFG", false},        // an extension of 4
      {"A.B.C", false},           // two dots
      {"ARCHIVE.", false},        // a dot with no extension
      {".profile", false},
      {"a-b.txt", false},         // only letters, digits and ~ can be typed back as a destination
      {"a_b", false},
      {"read me", false},
      {"caf\xC3\xA9", false},     // café
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::IsShortName(c.name), c.isShort);
  }
}

TEST(ShortNames, LongNamesGetAliasesOfLettersDigitsAndTilde) {
  struct Case {
    const char* name;
    const char* alias;
  };
  const Case cases[] = {
      {"my_backup_archive.tar.gz", "MYBACK~1.GZ"},
      {"backup-2024.tar.gz", "BACKUP~1.GZ"},
      {"read me.txt", "README~1.TXT"},
      {"d\xC3\xA9j\xC3\xA0 vu.dat", "DEJAVU~1.DAT"},  // déjà vu.dat
      {"ARCHIVE.ZIP", "ARCHIVE.ZIP"},
      {"big.zip", "big.zip"},                         // short already: spelled as it is
      {"Documents", "DOCUME~1"},
      {".profile", "PROFIL~1"},
      {"archive.", "ARCHIV~1"},
      {"a.b.c.d", "ABC~1.D"},
      {"x.jpeg", "X~1.JPE"},
      {"bad\xFF.txt", "BAD~1.TXT"},                    // bytes that are not UTF-8 are left out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names = platform::FolderShortNames({c.name});
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], c.alias);
  }
  // No letter that code page 437 has: a stem of 4 hexadecimal digits drawn from the name.
  std::vector<std::string> names = platform::FolderShortNames({"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5.txt"});
  EXPECT_THAT(names[0], testing::MatchesRegex("[0-9A-F]{4}~1\\.TXT"));
  EXPECT_THAT(names[1], testing::MatchesRegex("[0-9A-F]{4}~1\\.TXT"));
  EXPECT_NE(names[0], names[1]);
}

TEST(ShortNames, NumbersFollowByteOrderAndAvoidEveryNameOfTheFolder) {
  // Given in a shuffled order; the numbers go to the long names in byte order, skipping the
  // alias a real short name already holds (in any case).
  std::vector<std::string> folder = {"report 2024-03.txt", "myback~2.gz", "report 2024-01.txt", "my_backup_archive.tar.gz",
                                     "my backup.tar.gz", "report 2024-02.txt"};
  std::vector<std::string> expected = {"REPORT~3.TXT", "myback~2.gz", "REPORT~1.TXT", "MYBACK~3.GZ", "MYBACK~1.GZ",
                                       "REPORT~2.TXT"};
  EXPECT_EQ(platform::FolderShortNames(folder), expected);

  // Ten names of the same stem: the tenth takes a character from the stem.
  std::vector<std::string> many;
  for (char c = 'a'; c < 'a' + 10; ++c) many.push_back(std::string("photograph-") + c + ".jpeg");
  std::vector<std::string> aliases = platform::FolderShortNames(many);
  EXPECT_EQ(aliases[0], "PHOTOG~1.JPE");
  EXPECT_EQ(aliases[8], "PHOTOG~9.JPE");
  EXPECT_EQ(aliases[9], "PHOTO~10.JPE");
}

TEST(ShortNames, AFolderOfThousandsOfNamesOfOneStemIsNumberedAtOnce) {
  // A camera's folder: every name gives IMG202, and the numbers run into the thousands. Given
  // shuffled, with a short name and a name of another extension among them.
  constexpr int kPhotos = 3000;
  std::vector<std::string> folder;
  for (int i = 0; i < kPhotos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_20240101_%04d.jpg", (i * 1999) % kPhotos);
    folder.push_back(name);
  }
  folder.push_back("img202~7.jpg");
  folder.push_back("IMG_20240101_0000.jpeg");
  // The work counted, not timed: a few places of the table of names for each name (about 2.6),
  // where numbering each photo from ~1 again would look at some 1700.
  std::size_t probes = 0;
  const std::vector<std::string> aliases = platform::CountedFolderShortNames(folder, {}, probes);
  EXPECT_LE(probes, 8 * folder.size());
  EXPECT_EQ(platform::FolderShortNames(folder), aliases) << "the programs' numbering is the one counted";

  // The photo numbered n in byte order is the n-th, skipping the 7 the short name holds.
  for (int i = 0; i < kPhotos; ++i) {
    const int photo = (i * 1999) % kPhotos;
    const int number = photo + 1 < 7 ? photo + 1 : photo + 2;
    const std::string digits = std::to_string(number);
    const std::string expected = std::string("IMG202").substr(0, 7 - digits.size()) + "~" + digits + ".JPG";
    ASSERT_EQ(aliases[i], expected) << folder[i];
  }
  EXPECT_EQ(aliases[kPhotos], "img202~7.jpg");
  EXPECT_EQ(aliases[kPhotos + 1], "IMG202~1.JPE");
}

TEST(ShortNames, AFolderOfTensOfThousandsOfLongNamesIsNumberedAtOnceAndKeepsItsAliases) {
  // A downloads folder: many stems, a few extensions, in no order; short names that hold a '~'
  // (in lower case) among them.
  const char* const words[] = {"rapport", "facture", "photo", "vacances", "scan", "budget", "projet", "lettre"};
  const char* const extensions[] = {"pdf", "docx", "jpg", "txt", "zip"};
  std::vector<std::string> folder;
  std::uint32_t seed = 1;
  for (int i = 0; i < 50000; ++i) {
    seed = seed * 1103515245u + 12345u;
    folder.push_back(std::string(words[seed >> 16 & 7]) + " " + words[seed >> 20 & 7] + " " + std::to_string(i) + "." +
                     extensions[(seed >> 24) % 5]);
  }
  for (const char* name : {"rappor~1.pdf", "photop~7.jpg", "scans~12.txt"}) folder.push_back(name);

  std::size_t probes = 0, probesAgain = 0;
  const std::vector<std::string> aliases = platform::CountedFolderShortNames(folder, {}, probes);
  // Given again with the aliases given out before, as a folder read again is.
  const std::vector<std::string> again = platform::CountedFolderShortNames(folder, aliases, probesAgain);
  // A few places of the table for each name, each time (about 3; some 700 when each stem's
  // numbers are searched from ~1 again).
  EXPECT_LE(probes, 8 * folder.size());
  EXPECT_LE(probesAgain, 8 * folder.size());
  EXPECT_EQ(platform::FolderShortNames(folder, aliases), again) << "the programs' numbering is the one counted";

  EXPECT_EQ(again, aliases);
  // Every name of the folder is one of its own, whatever the case.
  std::set<std::string> seen;
  for (const std::string& alias : aliases) {
    std::string upper = alias;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(upper).second) << alias;
  }
  EXPECT_EQ(aliases[50000], "rappor~1.pdf");
  EXPECT_NE(aliases[0].find('~'), std::string::npos);
}

}  // namespace
