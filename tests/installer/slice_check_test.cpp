// The rebuilt file checked against the sums file of the last floppy: a damaged floppy or one
// from another cut is named and read again, never reported as a success; a set without usable
// sums installs as before.
#include <algorithm>
#include <vector>

#include "common/files/slice_sums.h"
#include "installer_fixture.h"
#include "platform/crc32c.h"
#include "platform/linux/drives/short_names.h"

namespace installer_test {
namespace {

const std::string kToDest = std::string("C:\\DEST\r") + kQuiet;
const std::string kNextFloppy = std::string() + kF12 + " " + kQuiet;
const std::string kSuccessKey = " ";
constexpr int kVerdictRow = 8;
const char* const kChecked = "Fichier contrôlé : identique à l'original.";
const char* const kNotChecked = "Contrôle impossible : fichier de contrôle incorrect.";

class SliceCheckTest : public InstallerTest {
 protected:
  const std::vector<std::size_t> sizes = {10000, 12000, 8000};

  // The sums the splitter writes for `data` cut at `sizes`, as bytes.
  std::string SumsOf(const std::string& bytes, const std::vector<std::size_t>& cut,
                     const std::string& originalName = "", const std::string& fileName = "ARCHIVE.ZIP") const {
    files::SliceSums sums;
    sums.originalName = ShortString(originalName);
    sums.fileName = ShortString(fileName);
    sums.fileSize = static_cast<std::int32_t>(bytes.size());
    sums.sliceCount = static_cast<std::uint16_t>(cut.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < cut.size(); ++i) {
      sums.slices[i] = {static_cast<std::int32_t>(cut[i]), platform::Crc32cPlain(0, bytes.data() + at, cut[i])};
      at += cut[i];
    }
    sums.Complete();
    std::vector<std::uint8_t> out(files::SliceSums::kMaxSize);
    out.resize(files::SerializeSliceSums(sums, out.data()));
    return {out.begin(), out.end()};
  }
  void WriteSums(const std::string& sumsFile) {
    drives.WriteFile(Disk(static_cast<int>(sizes.size())) + "/ARCHIVE.SUM", sumsFile);
  }
  std::string SliceName(std::size_t index) const { return "ARCHIVE." + Counter(index); }
  std::string SliceOf(const std::string& bytes, std::size_t index) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index; ++i) at += sizes[i];
    return bytes.substr(at, sizes[index]);
  }
  // Floppy n (from 1) with one byte of its slice flipped, and a good copy of it on floppy 4.
  void Damage(int n) {
    const std::size_t index = static_cast<std::size_t>(n - 1);
    std::string slice = SliceOf(data, index);
    drives.WriteFile(Disk(4) + "/" + SliceName(index), slice);
    slice[slice.size() / 2] ^= 0x20;
    drives.WriteFile(Disk(n) + "/" + SliceName(index), slice);
  }
  // A fresh set with its sums, floppy n damaged and a good copy of it as floppy 4.
  void MakeSetWithDamagedFloppy(int n) {
    std::filesystem::remove_all(Dest());
    std::filesystem::remove_all(drives.floppies);
    MakeSet(sizes);
    WriteSums(SumsOf(data, sizes));
    Damage(n);
  }
  static bool Shows(const Outcome& run, const std::string& text) {
    return run.TracedShows(text) || run.result.Shows(text);
  }
};

TEST_F(SliceCheckTest, ADamagedFloppyIsNamedAndAGoodCopyOfItMakesTheFileWhole) {
  for (int damaged = 1; damaged <= 3; ++damaged) {
    SCOPED_TRACE(damaged);
    MakeSetWithDamagedFloppy(damaged);
    // Floppies 2 and 3, then at the damaged floppy's prompt the good copy (floppy 4 of the box).
    Outcome run = RunInstaller(Options(kToDest + kNextFloppy + kNextFloppy + kNextFloppy + kSuccessKey), 1);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
    const std::string named = "La disquette n°" + std::to_string(damaged) + " est endommagée.";
    EXPECT_TRUE(run.TracedShows(named));
    EXPECT_TRUE(run.TracedShows("Insérez le disquette numéro " + std::to_string(damaged) + ", puis pressez une touche, SVP."));
    EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data);
    EXPECT_NE(run.result.rows[kVerdictRow].find(kChecked), std::string::npos) << run.result.rows[kVerdictRow];
    EXPECT_EQ(run.result.AttrAt(40, kVerdictRow), 0x0A);
    EXPECT_EQ(run.result.rows[10], "Rassemblix v0.5.5");
  }
}

// A copy that is damaged too: the floppy named and asked for again, and the one a stop records,
// is still the damaged one, not the one after it.
TEST_F(SliceCheckTest, ADamagedCopyKeepsNamingAndRecordingTheDamagedFloppy) {
  const std::size_t starts[] = {0, 10000, 22000};
  for (int damaged = 1; damaged <= 3; ++damaged) {
    SCOPED_TRACE(damaged);
    MakeSetWithDamagedFloppy(damaged);
    std::string copy = SliceOf(data, static_cast<std::size_t>(damaged - 1));
    copy[copy.size() / 3] ^= 0x04;
    drives.WriteFile(Disk(4) + "/" + SliceName(static_cast<std::size_t>(damaged - 1)), copy);
    // Floppies 2 and 3, the damaged copy on floppy 4, then Escape; the installer from floppy 1.
    const std::string keys = kToDest + kNextFloppy + kNextFloppy + kNextFloppy + kEscape + "O" + kF11 + kF11 + kF11 + " ";
    Outcome run = RunInstaller(Options(keys), 1);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
    const std::string named = "La disquette n°" + std::to_string(damaged) + " est endommagée.";
    ASSERT_GE(run.traced.size(), 5u);
    const std::string& again = run.traced[4];  // the prompt after the damaged copy was read
    EXPECT_NE(again.find(named), std::string::npos) << again;
    EXPECT_NE(again.find("Insérez le disquette numéro " + std::to_string(damaged) + ","), std::string::npos) << again;
    EXPECT_EQ(run.result.rows[0], named);
    const installer::InstallBackup record = Record();
    EXPECT_EQ(record.diskIndex, damaged - 1);
    EXPECT_EQ(record.targetOffset, static_cast<std::int32_t>(starts[damaged - 1]));
    EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data.substr(0, starts[damaged - 1]));
  }
}

TEST_F(SliceCheckTest, AnUndamagedSetIsCheckedWithoutAskingForAnything) {
  MakeSet(sizes);
  WriteSums(SumsOf(data, sizes));
  Outcome run = RunInstaller(Options(kToDest + kNextFloppy + kNextFloppy + kSuccessKey), 1);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
  EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data);
  EXPECT_FALSE(run.TracedShows("endommagée"));
  EXPECT_NE(run.result.rows[kVerdictRow].find(kChecked), std::string::npos);
}

TEST_F(SliceCheckTest, EscapeAtADamagedFloppyStopsThereAndALaterRunGoesOnFromIt) {
  MakeSet(sizes);
  WriteSums(SumsOf(data, sizes));
  Damage(2);
  // Escape at the damaged floppy's prompt; the installer is then fetched from floppy 1.
  const std::string keys = kToDest + kNextFloppy + kNextFloppy + kEscape + kF11 + kF11 + " ";
  Outcome stop = RunInstaller(Options(keys), 1);
  ASSERT_EQ(stop.result.exitCode, 0) << stop.result.Text();
  EXPECT_EQ(stop.result.rows[0], "La disquette n°2 est endommagée.");
  EXPECT_EQ(stop.result.AttrAt(0, 0), 0x0C);
  EXPECT_FALSE(Shows(stop, "réussie"));
  const installer::InstallBackup record = Record();
  EXPECT_EQ(record.diskIndex, 1);
  EXPECT_EQ(record.sliceOpen, 0);
  EXPECT_EQ(record.sliceOffset, 0);
  EXPECT_EQ(record.targetOffset, 10000);
  EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data.substr(0, 10000));
  EXPECT_EQ(DestFile("install.exe"), installerFile);

  // A good floppy 2 in the box; the run started from the destination asks for floppy 2 first,
  // and checks the part joined before the stop by reading it back.
  drives.WriteFile(Disk(2) + "/ARCHIVE.001", SliceOf(data, 1));
  Outcome resume = RunInstaller(Options(kNextFloppy + kNextFloppy + kSuccessKey, Dest()), 1);
  ASSERT_EQ(resume.result.exitCode, 0) << resume.result.Text();
  EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data);
  EXPECT_FALSE(DestHas("crash.crh"));
  EXPECT_NE(resume.result.rows[kVerdictRow].find(kChecked), std::string::npos);
}

// A resumed run killed while it checked the whole file leaves the file, its record and the
// installer in the destination. Started there again, it goes on at the end of the last floppy:
// the file is checked (a damaged part read again from its floppy) before the record goes.
TEST_F(SliceCheckTest, AWholeFileLeftWithItsRecordIsCheckedBeforeTheRecordGoes) {
  struct Case {
    const char* what;
    std::size_t flipped;  // byte changed in the file left behind; npos: none
    std::string keys;     // started with floppy 3 in the drive
  };
  const Case cases[] = {
      {"undamaged", std::string::npos, kSuccessKey},
      {"damaged in floppy 1's part", 5000, std::string() + kF11 + kF11 + " " + kQuiet + kSuccessKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Dest());
    std::filesystem::remove_all(drives.floppies);
    MakeSet(sizes);
    WriteSums(SumsOf(data, sizes));
    ASSERT_EQ(RunInstaller(Options(kToDest + kEscape + "O"), 1).result.exitCode, 0);
    ASSERT_TRUE(DestHas("crash.crh"));
    std::string left = data;
    if (c.flipped != std::string::npos) left[c.flipped] ^= 0x20;
    drives.WriteFile("c/DEST/ARCHIVE.ZIP", left);

    Outcome run = RunInstaller(Options(c.keys, Dest()), 3);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
    EXPECT_FALSE(Shows(run, "Taille incorrecte"));
    EXPECT_EQ(run.TracedShows("La disquette n°1 est endommagée."), c.flipped != std::string::npos);
    EXPECT_NE(run.result.rows[kVerdictRow].find(kChecked), std::string::npos) << run.result.rows[kVerdictRow];
    EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data);
    EXPECT_FALSE(DestHas("crash.crh"));
  }
}

TEST_F(SliceCheckTest, ASecondSetResumedOverAFirstSetsStoppedInstallationIsNeverASuccess) {
  // The first set stops at the prompt for its floppy 2, its record waiting in the destination.
  MakeSet(sizes);
  Outcome first = RunInstaller(Options(kToDest + kEscape + "O"), 1);
  ASSERT_EQ(first.result.exitCode, 0) << first.result.Text();
  ASSERT_TRUE(DestHas("crash.crh"));

  // Another cut of a file with the same name and size, with its sums, installed into the same
  // destination: the record is found and the join goes on from floppy 2 of this set.
  std::filesystem::remove_all(drives.floppies);
  data = TestData(40000).substr(10000, 30000);
  MakeSet(sizes);
  WriteSums(SumsOf(data, sizes));
  // Its floppy 1 is asked for again: the first floppy of the box (two floppies back).
  const std::string keys = kToDest + kNextFloppy + kNextFloppy + kF11 + kF11 + " " + kQuiet + kSuccessKey;
  Outcome second = RunInstaller(Options(keys), 1);
  ASSERT_EQ(second.result.exitCode, 0) << second.result.Text();
  EXPECT_TRUE(second.TracedShows("trouvée !"));
  EXPECT_TRUE(second.TracedShows("La disquette n°1 est endommagée."));
  EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data);
  EXPECT_NE(second.result.rows[kVerdictRow].find(kChecked), std::string::npos);
}

TEST_F(SliceCheckTest, AFloppyFromAnotherCutIsNamedAsAMismatch) {
  MakeSet(sizes);
  WriteSums(SumsOf(data, sizes));
  // Floppy 2 of another cut of a file of the same name and size.
  drives.WriteFile(Disk(2) + "/ARCHIVE.001", TestData(12001).substr(1));
  Outcome run = RunInstaller(Options(kToDest + kNextFloppy + kNextFloppy + kEscape + kF11 + kF11 + " "), 1);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
  EXPECT_TRUE(run.result.Shows("La disquette n°2 est endommagée"));
  EXPECT_FALSE(Shows(run, "réussie"));
}

TEST_F(SliceCheckTest, ACopyOfAnotherSizeIsNotTakenForTheDamagedFloppy) {
  MakeSet(sizes);
  WriteSums(SumsOf(data, sizes));
  Damage(2);
  // Floppy 4 holds a slice one byte short; floppy 5 the good copy.
  drives.WriteFile(Disk(5) + "/ARCHIVE.001", SliceOf(data, 1));
  drives.WriteFile(Disk(4) + "/ARCHIVE.001", SliceOf(data, 1).substr(1));
  Outcome run = RunInstaller(Options(kToDest + kNextFloppy + kNextFloppy + kNextFloppy + kNextFloppy + kSuccessKey), 1);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
  EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data);
  EXPECT_NE(run.result.rows[kVerdictRow].find(kChecked), std::string::npos);
}

// The record's own CRC written again after a change, so that only the change is judged.
std::string Resealed(std::string bytes) {
  const std::size_t end = bytes.size() - 4;
  const std::uint32_t crc = platform::Crc32cPlain(0, bytes.data(), end);
  for (std::size_t i = 0; i < 4; ++i) bytes[end + i] = static_cast<char>(crc >> (8 * i));
  return bytes;
}

// Sums that cannot be used, or that describe another cut: the file installs as without sums,
// and no floppy is called damaged.
TEST_F(SliceCheckTest, WithoutUsableSumsTheSetInstallsAsBefore) {
  struct Sums {
    std::string good, otherSize, otherSlices, otherData;
  };
  struct Case {
    const char* what;
    bool present;
    std::string (*sums)(const Sums& s);
  };
  const Case cases[] = {
      {"no sums file", false, nullptr},
      {"truncated", true, [](const Sums& s) { return s.good.substr(0, s.good.size() - 1); }},
      {"over-long", true, [](const Sums& s) { return s.good + '\0'; }},
      {"an empty file", true, [](const Sums&) { return std::string(); }},
      {"another file's bytes", true, [](const Sums& s) { return "PK\x03\x04" + s.good.substr(4); }},
      {"damaged", true, [](const Sums& s) {
         std::string damaged = s.good;
         damaged[40] ^= 1;
         return damaged;
       }},
      {"the sums of a file of another size", true, [](const Sums& s) { return s.otherSize; }},
      // Of another cut of a file of that name and size: its slices' sizes are not those joined.
      {"sums of other slice sizes", true, [](const Sums& s) { return s.otherSlices; }},
      // The first format names no cut: an earlier cut's sums left on the last floppy look so.
      {"the sums of the first format, of an earlier cut", true, [](const Sums& s) {
         std::string first = s.otherData;
         first[5] = '1';
         return Resealed(first);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Dest());
    std::filesystem::remove_all(drives.floppies);
    MakeSet(sizes);
    const Sums variants{SumsOf(data, sizes), SumsOf(data + "x", {10000, 12000, 8001}), SumsOf(TestData(30002).substr(2), {11000, 11000, 8000}),
                        SumsOf(TestData(30001).substr(1), sizes)};
    if (c.present) WriteSums(c.sums(variants));
    Outcome run = RunInstaller(Options(kToDest + kNextFloppy + kNextFloppy + kSuccessKey), 1);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
    EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data);
    EXPECT_TRUE(run.result.Shows("Installation réussie"));
    EXPECT_FALSE(Shows(run, "endommagée"));
    if (c.present) {
      EXPECT_NE(run.result.rows[kVerdictRow].find(kNotChecked), std::string::npos) << run.result.rows[kVerdictRow];
      EXPECT_EQ(run.result.AttrAt(40, kVerdictRow), 0x0C);
    } else {
      EXPECT_EQ(run.result.rows[kVerdictRow], "");
    }
  }
}

// More damaged floppies than one look keeps: the sums are read again from the floppy in the
// drive. One that holds the sums of another cut of the same name (an earlier cut's last floppy)
// ends the check as impossible; it is never judged by them, round after round.
TEST_F(SliceCheckTest, SumsOfAnotherCutOnAFloppyReadAgainEndTheCheck) {
  const std::vector<std::size_t> ten(10, 3000);
  MakeSet(ten);
  drives.WriteFile(Disk(10) + "/ARCHIVE.SUM", SumsOf(data, ten));
  std::string keys = kToDest;
  for (int n = 1; n <= 9; ++n) {
    const std::string slice = data.substr(static_cast<std::size_t>(n - 1) * 3000, 3000);
    std::string damaged = slice;
    damaged[100] ^= 0x08;
    drives.WriteFile(Disk(n) + "/" + SliceName(static_cast<std::size_t>(n - 1)), damaged);
    if (n <= 8) drives.WriteFile(Disk(10 + n) + "/" + SliceName(static_cast<std::size_t>(n - 1)), slice);
  }
  std::string earlier = SumsOf(TestData(30001).substr(1), ten);
  earlier[30] ^= 1;  // its number of cut
  drives.WriteFile(Disk(18) + "/ARCHIVE.SUM", Resealed(earlier));
  for (int n = 0; n < 9 + 8; ++n) keys += kNextFloppy;
  Outcome run = RunInstaller(Options(keys + kSuccessKey), 1);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
  EXPECT_TRUE(run.TracedShows("La disquette n°8 est endommagée."));
  EXPECT_TRUE(DestFile("ARCHIVE.ZIP").substr(0, 24000) == data.substr(0, 24000));
  EXPECT_NE(run.result.rows[kVerdictRow].find(kNotChecked), std::string::npos) << run.result.Text();
}

// The 8.3 name a host name gets alone in a folder.
std::string AliasOf(const std::string& hostName) { return platform::FolderShortNames({hostName})[0]; }

// A checked file takes back its original name only where that name is free and one it may take:
// a name whose 8.3 alias is the name it was rebuilt under, no dot file, none of the programs' own
// names. The success screen names the file as it then is on the disk, and a name not taken back
// is said, with why.
TEST_F(SliceCheckTest, ACheckedFileTakesBackItsOriginalNameOnlyWhenItIsOneItMayTake) {
  struct Case {
    const char* what;
    std::string name;
    std::string rebuiltAs;  // the set's 8.3 name; empty: the name's own alias
    const char* taken;      // a file of the folder before the run, or null
    const char* said;       // the line under the verdict; null when renamed
  };
  const char* const kTaken = "Nom d'origine non repris : il existe déjà.";
  const char* const kRefused = "Nom d'origine non repris : nom refusé.";
  const Case cases[] = {
      {"an accented name with blanks", "Données 2024.zip", "", nullptr, nullptr},
      {"a name taken by another file", "Données 2024.zip", "DONNEE~2.ZIP", "Données 2024.zip", kTaken},
      {"a name whose alias is another 8.3 name", "Données 2024.zip", "ARCHIVE.ZIP", nullptr, kRefused},
      {"a dot file", ".bash_profile", "", nullptr, kRefused},
      {"the installer's copy of itself", "install.$$$", "", nullptr, kRefused},
      {"a wildcard", "a*b.zip", "", nullptr, kRefused},
      {"a path that leaves the folder", "../evil.zip", "EVIL~1.ZIP", nullptr, kRefused},
      {"a path into a folder", "sub/evil.zip", "SUBEVI~1.ZIP", nullptr, kRefused},
      {"the parent folder", "..", "ARCHIVE.ZIP", nullptr, kRefused},
      {"a control byte", std::string("a\x01" "b.zip"), "AB~1.ZIP", nullptr, kRefused},
      {"a cut UTF-8 sequence", std::string("caf\xC3"), "CAF~1", nullptr, kRefused},
      {"an over-long UTF-8 form of a slash", std::string("a\xC0\xAF" "b"), "AB~1", nullptr, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Dest());
    std::filesystem::remove_all(drives.floppies);
    const std::string set = c.rebuiltAs.empty() ? AliasOf(c.name) : c.rebuiltAs;
    MakeSet(sizes, set);
    drives.WriteFile(Disk(3) + "/" + set.substr(0, set.find('.')) + ".SUM", SumsOf(data, sizes, c.name, set));
    if (c.taken != nullptr) drives.WriteFile("c/DEST/" + std::string(c.taken), "someone else's");
    Outcome run = RunInstaller(Options(kToDest + kNextFloppy + kNextFloppy + kSuccessKey), 1);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
    EXPECT_NE(run.result.rows[kVerdictRow].find(kChecked), std::string::npos) << run.result.Text();
    const std::string onDisk = c.said == nullptr ? c.name : set;
    EXPECT_TRUE(drives.ReadFile("c/DEST/" + onDisk) == data) << onDisk;
    EXPECT_NE(run.result.rows[3].find("le fichier '" + onDisk + "' a été reconstruit"), std::string::npos) << run.result.rows[3];
    if (c.said == nullptr) {
      EXPECT_FALSE(DestHas(set));
      EXPECT_EQ(run.result.rows[9], "");
    } else {
      EXPECT_NE(run.result.rows[9].find(c.said), std::string::npos) << run.result.rows[9];
    }
    if (c.taken != nullptr) {
      EXPECT_EQ(drives.ReadFile("c/DEST/" + std::string(c.taken)), "someone else's");
    }
    EXPECT_FALSE(std::filesystem::exists(drives.driveC + "/evil.zip"));
  }
}

// The set's 8.3 name is the alias of a file of the destination with a long name: the question
// names that file as the user knows it, and the rebuilt file, which replaces it, never takes that
// entry to another name. A file that already has the set's original name keeps it, and nothing
// is said.
TEST_F(SliceCheckTest, AFileReachedByItsAliasIsNamedAndKeepsItsEntrysName) {
  struct Case {
    const char* what;
    std::string existing;  // in the destination before the run
    std::string original;  // in the sums
    std::string keys;      // at the question
    const char* said;      // under the verdict; null: nothing
  };
  const Case cases[] = {
      {"a user's file", "my_backup_OLD.zip", "my_backup_archive.zip", " ", "Nom d'origine non repris : nom refusé."},
      {"a user's file whose name takes two rows", "my_backup_of_the_whole_disk_made_before_the_great_move_in_2024.zip",
       "my_backup_archive.zip", " ", "Nom d'origine non repris : nom refusé."},
      {"the set's own file, installed before", "my_backup_archive.zip", "my_backup_archive.zip", "R", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Dest());
    std::filesystem::remove_all(drives.floppies);
    MakeSet(sizes, "MYBACK~1.ZIP");
    drives.WriteFile(Disk(3) + "/MYBACK~1.SUM", SumsOf(data, sizes, c.original, "MYBACK~1.ZIP"));
    drives.WriteFile("c/DEST/" + c.existing, c.keys == "R" ? data : "the user's own");
    Outcome run = RunInstaller(Options(kToDest + c.keys + kQuiet + kNextFloppy + kNextFloppy + kSuccessKey), 1);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.Text();
    ASSERT_FALSE(run.traced.empty());
    EXPECT_TRUE(run.TracedShows("Le fichier '" + c.existing + "'"));
    // The question's rows are blanked, however many the name took.
    const auto next = std::find_if(run.traced.begin(), run.traced.end(),
                                   [](const std::string& t) { return t.find("Insérez le disquette numéro 2") != std::string::npos; });
    ASSERT_NE(next, run.traced.end());
    EXPECT_NE(next->find("[ Installation ]\nRemplace le fichier 'MYBACK~1.ZIP' : OK\n\nAvancement total"), std::string::npos) << *next;
    EXPECT_EQ(next->find("existe déjà"), std::string::npos) << *next;
    EXPECT_TRUE(drives.ReadFile("c/DEST/" + c.existing) == data);
    EXPECT_FALSE(DestHas("MYBACK~1.ZIP"));
    if (c.existing != c.original) {
      EXPECT_FALSE(DestHas(c.original));
    }
    // A line too long for one row goes on below, and the folder's line after it.
    const std::string success = run.result.rows[3] + run.result.rows[4];
    EXPECT_NE(success.find("le fichier '" + c.existing + "' a été"), std::string::npos) << success;
    const std::size_t firstLineRows = (65 + c.existing.size() + 79) / 80;
    EXPECT_NE(run.result.rows[3 + firstLineRows].find("dans le répertoire 'C:\\DEST'."), std::string::npos) << run.result.Text();
    if (c.said == nullptr) {
      EXPECT_EQ(run.result.rows[9], "");
    } else {
      EXPECT_NE(run.result.rows[9].find(c.said), std::string::npos) << run.result.rows[9];
    }
  }
}

}  // namespace
}  // namespace installer_test
