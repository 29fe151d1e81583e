// Whole runs of the splitter on temporary drives and the floppy box: start-up refusals, the file
// information, full cuts checked byte for byte, a wrong estimate, faults and the user's exits.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/files/slice_sums.h"
#include "platform/crc32c.h"
#include "splitter/splitter.h"
#include "support/harness.h"
#include "transfer/key_script.h"

namespace {

namespace fs = std::filesystem;
using platform::DosOp;
using platform::FaultResult;
using testkeys::Answers;
using testkeys::kEscape;
using testkeys::kF11;
using testkeys::kF12;

// The size tests lean on this value. The 512-byte clusters and free-space figures used further
// down fit 1457664 bytes, or 2847 clusters.
constexpr std::int64_t kCapacity = splitter::kFloppyCapacity;
// Small, so that file sizes alone decide the floppy count, but not a multiple of 512: 1000 bytes
// take two clusters, 1024 bytes of floppy space.
constexpr std::size_t kFakeInstallerSize = 1000;

// Repeatable pseudo-random bytes from a linear congruential generator: the same size and seed give
// the same string. With the same seed a shorter string is a prefix of a longer one, so data that
// must be told apart needs its own seed.
std::string Pattern(std::size_t size, unsigned seed = 7) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned 32-bit arithmetic wraps by definition, so the sequence does not depend on the
    // platform.
    x = x * 1103515245u + 12345u;
    // The top byte is kept because the low bits of such a generator repeat after very few steps;
    // slices swapped or shifted would then still compare equal.
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Reads count bytes from offset at, lowest byte first: 2C 01 gives 0x2C | 0x01 << 8 = 300. The
// caller must keep at + count within the string and count at 4 or less, since nothing is checked
// here and a shift by 32 is undefined.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t count) {
  std::uint32_t v = 0;
  // The cast to unsigned char keeps bytes from 0x80 up positive where char is signed; they would
  // otherwise spread ones over the higher bytes.
  for (std::size_t i = 0; i < count; ++i) v |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return v;
}

// Googletest builds a new fixture for each test, so every test starts with its own drives. Cases
// looped inside one test do share them, which is why the loops below clear folders between rounds.
class SplitterTest : public ::testing::Test {
 protected:
  // Must stay the first member: tracePath is initialised from drives.root, and members are
  // initialised in the order they are declared.
  harness::TempDrives drives;
  std::string tracePath = drives.root + "/trace.txt";
  // Seed 99 keeps the installer's bytes different from file contents made with the default seed,
  // so a mix-up of the two shows in a comparison.
  std::string installer = Pattern(kFakeInstallerSize, 99);

  void SetUp() override { drives.WriteFile("c/work/install.exe", installer); }

  // Full host path of floppy n, for direct filesystem calls and for comparing with the paths a
  // fault hook receives. FloppyRelative gives the same folder relative to the temporary root, the
  // form that drives.ReadFile, WriteFile and Exists take. Both pad to three digits: 2 gives
  // disk002.
  std::string Floppy(int n) const {
    char name[40];
    std::snprintf(name, sizeof name, "disk%03d", n);
    return drives.floppies + "/" + name;
  }
  std::string FloppyRelative(int n, const std::string& file) const {
    char name[40];
    std::snprintf(name, sizeof name, "floppies/disk%03d/", n);
    return name + file;
  }
  // Names in a folder, sorted because directory_iterator promises no order. A folder that does not
  // exist gives an empty list, just as an empty one does, so comparing with {} means "nothing
  // written" and does not show that the folder is there.
  std::vector<std::string> FilesIn(const std::string& host) const {
    std::vector<std::string> names;
    if (!fs::exists(host)) return names;
    for (const auto& entry : fs::directory_iterator(host)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Builds on the options of the drives and adds the trace file, from which tests read screens
  // that were erased or overwritten before the run ended.
  platform::MachineOptions Options(const std::string& keys) const {
    platform::MachineOptions options = drives.Options(keys);
    options.tracePath = tracePath;
    return options;
  }

  // Runs the whole program in this process. prepare is called on the machine before the splitter
  // starts, which is the moment to set the cursor or install a fault hook. The options are taken
  // by value and moved on, as they may own a frontend.
  harness::RunResult Run(const std::string& argument, platform::MachineOptions options,
                         const std::function<void(platform::Machine&)>& prepare = {}) {
    return harness::RunInProcess(std::move(options), [&](platform::Machine& pc) {
      if (prepare) prepare(pc);
      splitter::Run(pc, argument);
    });
  }

  // The keys of a run that answers every question and changes floppies with F12.
  static std::string KeysForFloppies(int floppies, const std::string& installName = "Jeu") {
    // The three answers are the installation name with Enter, a key for the confirmation and a key
    // for floppy 1, already in the drive. Each further floppy costs F12 and a key, so 3 floppies
    // give five answers.
    std::vector<std::string> answers = {installName + "\r", " ", " "};
    for (int i = 1; i < floppies; ++i) answers.push_back(std::string(1, kF12) + " ");
    return Answers(answers);
  }

  // What a complete run must leave: the slices joined give the file back, the first floppy holds
  // the script and the installer, nothing is left next to the file.
  void ExpectCompleteSet(const std::string& content, int floppies, std::uint16_t scriptCount,
                         const std::string& expectedInstaller) {
    // Collects the slices in floppy order, to be compared with the whole file at the end.
    std::string joined;
    // The last floppy's sums describe the slices as they lie on the floppies.
    const std::string sumsFile = drives.ReadFile(FloppyRelative(floppies, "ARCHIVE.SUM"));
    files::SliceSums sums;
    // ASSERT leaves only this helper, not the calling test. It is used where going on would read
    // values that were never filled in.
    ASSERT_EQ(files::ParseSliceSums(reinterpret_cast<const std::uint8_t*>(sumsFile.data()), sumsFile.size(), sums),
              files::SumsFault::kNone);
    // Checked before the loop, which indexes sums.slices up to floppies - 1.
    ASSERT_EQ(sums.sliceCount, floppies);
    EXPECT_EQ(sums.fileName.view(), "ARCHIVE.ZIP");
    EXPECT_TRUE(sums.originalName.empty());
    for (int n = 1; n <= floppies; ++n) {
      char slice[32];
      // Slices count from 0 and floppies from 1, so floppy 3 holds ARCHIVE.002.
      std::snprintf(slice, sizeof slice, "ARCHIVE.%03d", n - 1);
      ASSERT_TRUE(drives.Exists(FloppyRelative(n, slice))) << slice;
      const std::string bytes = drives.ReadFile(FloppyRelative(n, slice));
      EXPECT_EQ(sums.slices[n - 1].size, static_cast<std::int32_t>(bytes.size())) << slice;
      EXPECT_EQ(sums.slices[n - 1].crc, platform::Crc32cPlain(0, bytes.data(), bytes.size())) << slice;
      // Only the last floppy carries the sums, since they cover slices that are not yet cut while
      // the earlier floppies are written.
      if (n < floppies) {
        EXPECT_FALSE(drives.Exists(FloppyRelative(n, "ARCHIVE.SUM")));
      }
      joined += bytes;
    }
    EXPECT_EQ(joined.size(), content.size());
    // Compared through EXPECT_TRUE so that a mismatch does not print megabytes of binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(joined == content);
    EXPECT_EQ(sums.fileSize, static_cast<std::int32_t>(content.size()));
    EXPECT_EQ(sums.fileCrc, platform::Crc32cPlain(0, content.data(), content.size()));
    // No folder for one more floppy means the run never asked for a floppy beyond the count.
    EXPECT_FALSE(fs::exists(Floppy(floppies + 1)));
    EXPECT_EQ(drives.ReadFile(FloppyRelative(1, "install.exe")), expectedInstaller);
    std::string script = drives.ReadFile(FloppyRelative(1, "install.tdx"));
    // The script's fixed layout: 5 bytes of signature, 13 for the file name, 63 for the
    // installation name, 4 for the file size and 2 for the floppy count, 87 in all. The offsets
    // below follow from these widths.
    ASSERT_EQ(script.size(), 87u);
    EXPECT_EQ(script.substr(0, 5), "QVZ05");
    // A length byte of 11, eleven characters and one zero byte of padding. The literal is split
    // because "\x0BA" would be read as one longer hex escape, and the explicit 13 keeps the final
    // zero, at which a plain C string would stop.
    EXPECT_EQ(script.substr(5, 13), std::string("\x0B" "ARCHIVE.ZIP\0", 13));
    EXPECT_EQ(script.substr(18, 4), std::string("\x03" "Jeu"));
    // The name field runs from offset 18 to 80. After the length byte and "Jeu" 59 bytes are left,
    // and they must be zero rather than leftovers of memory.
    EXPECT_EQ(script.substr(22, 59), std::string(59, '\0'));
    EXPECT_EQ(LittleEndian(script, 81, 4), content.size());
    EXPECT_EQ(LittleEndian(script, 85, 2), scriptCount);
    // The script and the slices are first made beside the file to cut; only that file may be left
    // there after a complete run.
    EXPECT_EQ(FilesIn(drives.driveC + "/data"), std::vector<std::string>{"ARCHIVE.ZIP"});
    EXPECT_TRUE(drives.ReadFile("c/data/ARCHIVE.ZIP") == content);
  }
};

// The drive the program is started from decides, not the drive of its argument: the argument here
// lies on C: and the run is refused all the same.
TEST_F(SplitterTest, RefusesToRunFromAFloppyDrive) {
  for (char drive : {'A', 'B'}) {
    SCOPED_TRACE(drive);
    auto options = Options("");
    fs::create_directories(drives.root + "/b");
    options.dos.environment["TRONSEK_DRIVE_B"] = drives.root + "/b";
    options.dos.hostWorkingDirectory = drive == 'A' ? Floppy(1) : drives.root + "/b";
    // The working directory must exist on the host before the run starts; for drive A it is the
    // folder of floppy 1.
    fs::create_directories(Floppy(1));
    auto result = Run("C:\\WORK\\install.exe", std::move(options), [](platform::Machine& pc) {
      pc.video.cursorRow = 3;  // where DOS left the cursor
    });
    EXPECT_EQ(result.exitCode, 2);
    // The message appears on the row where the cursor stood and row 0 stays empty, so this refusal
    // comes before anything is drawn at the top of the screen.
    EXPECT_EQ(result.rows[3], "Ce programme doit être exécuté à partir d'un disque dur !");
    // Text attributes hold the background in the high four bits and the foreground in the low
    // four: 0x0C is light red on black.
    EXPECT_EQ(result.AttrAt(0, 3), 0x0C);
    EXPECT_EQ(result.rows[0], "");
  }
}

TEST_F(SplitterTest, MissingInstallerIsReportedBeforeTheFile) {
  // ARCHIVE.ZIP does not exist either, so both checks would fail; the message shows which one
  // comes first.
  fs::remove(drives.workDir + "/install.exe");
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(""));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.rows[0], "Erreur lors de initialisation :");
  EXPECT_EQ(result.rows[1], "└> Programme d'installation introuvable.");
  EXPECT_EQ(result.rows[2], "(Nom du fichier : install.exe)");
}

// A name without a dot is completed with a lone one before it is opened, and reported so,
// whether it came as the argument or was typed at the prompt.
TEST_F(SplitterTest, MissingFileIsReportedWithItsName) {
  // The folder exists and only the file is missing, so the error is about the file and not about
  // its path.
  fs::create_directories(drives.driveC + "/data");
  struct Case {
    const char* argument;
    const char* typed;
    const char* reported;
  };
  // An empty argument makes the program ask for the name, so each case fills in either the
  // argument or the keys.
  for (const Case& c : {Case{"C:\\DATA\\NOPE.ZIP", "", "C:\\DATA\\NOPE.ZIP"}, Case{"C:\\DATA\\NOFILE", "", "C:\\DATA\\NOFILE."},
                        Case{"", "C:\\DATA\\NOFILE\r", "C:\\DATA\\NOFILE."}}) {
    SCOPED_TRACE(c.reported);
    auto result = Run(c.argument, Options(c.typed));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.rows[0], "Erreur lors de ouverture du fichier à découper :");
    EXPECT_EQ(result.rows[1], "└> Fichier introuvable.");
    EXPECT_EQ(result.rows[2], std::string("(fichier:'") + c.reported + "')");
  }
}

TEST_F(SplitterTest, PromptScreenThenEnterEndsWithTheBanner) {
  auto result = Run("", Options("\r"));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows[0], "Tronsek v0.5.1");
  EXPECT_EQ(result.AttrAt(0, 0), 0x1F);
  // The banner line changes colour along its length: white on blue for the program's name in
  // columns 0 to 6, light grey on blue from the space, yellow on blue within the version number.
  EXPECT_EQ(result.AttrAt(7, 0), 0x17);
  EXPECT_EQ(result.AttrAt(9, 0), 0x1E);
  // rfind with position 0 can match only at the start, so this tests the beginning of the row and
  // leaves the rest open.
  EXPECT_EQ(result.rows[1].rfind("Créateur: ", 0), 0u);
  EXPECT_EQ(result.rows[2].rfind("Email   : ", 0), 0u);
  EXPECT_EQ(result.rows[3].rfind("Sources : ", 0), 0u);
  EXPECT_EQ(result.AttrAt(10, 1), 0x0A);
  // The banner has replaced the prompt by the end of the run, so the prompt's text can only be
  // checked in the trace.
  auto screens = testkeys::TraceScreens(tracePath);
  ASSERT_EQ(screens.size(), 1u);
  const auto& prompt = screens[0];
  EXPECT_EQ(prompt[0], "Veuillez entrer le nom du fichier à découper (répertoire + nom + extension) :");
  EXPECT_EQ(prompt[3], "Remarque: Vous pouvez aussi lancer 'Tronsek.exe' suivi du nom du fichier.");
  EXPECT_EQ(prompt[4], "Exemple : Tronsek fichier.zip");
  EXPECT_EQ(prompt[6], "Astuce  : Sous Windows 95/98/2000 créez un raccourci avec la ligne de commande");
  EXPECT_EQ(prompt[7], "          'C:\\Repertoire\\Tronsek ?' (où Repertoire est le répertoire où est");
  EXPECT_EQ(prompt[8], "          installé l'utilitaire Tronsek).");
  EXPECT_EQ(prompt[10], "                    --- Appuyez sur Entrée pour quitter ---");
}

TEST_F(SplitterTest, SmallOrEmptyFilesAreNotCut) {
  // A typed name without a dot gets one; a file that fits on one floppy is refused.
  struct Case {
    const char* argument;
    const char* keys;
    std::size_t size;
    const char* shownName;
  };
  // The last size is the largest that is refused. With 1000 bytes of installer and 87 of script
  // the total is one byte below a floppy's capacity; one byte more makes two floppies, as the
  // first case of CutsTheFileOntoTheFloppies shows.
  for (const Case& c : {Case{"", "C:\\DATA\\ARCHIVE\r", 5000, "ARCHIVE."}, Case{"C:\\DATA\\ARCHIVE.ZIP", "", 0, "ARCHIVE.ZIP"},
                        Case{"C:\\DATA\\ARCHIVE.ZIP", "", kCapacity - kFakeInstallerSize - 88, "ARCHIVE.ZIP"}}) {
    SCOPED_TRACE(c.size);
    // 5000 marks the typed case. Its host file has no dot, because in DOS a name ending in a lone
    // dot is the same name without it.
    drives.WriteFile(c.size == 5000 ? "c/data/ARCHIVE" : "c/data/ARCHIVE.ZIP", Pattern(c.size));
    auto result = Run(c.argument, Options(c.keys));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.rows[0], "[ Informations sur le fichier ]");
    EXPECT_EQ(result.rows[1], std::string("Nom        : ") + c.shownName);
    EXPECT_EQ(result.rows[2], "Répertoire : C:\\DATA");
    EXPECT_EQ(result.rows[3], "Taille     : " + std::to_string(c.size) + " octets");
    EXPECT_EQ(result.rows[4], "Découper un fichier en un fichier est inutile ...");
    EXPECT_EQ(result.AttrAt(0, 4), 0x0C);
    EXPECT_EQ(result.rows[5], "");
    EXPECT_EQ(result.rows[6], "Tronsek v0.5.1");
    EXPECT_EQ(FilesIn(Floppy(1)), std::vector<std::string>{});
    // One file, the source itself: no script or slice was started beside it.
    EXPECT_EQ(FilesIn(drives.driveC + "/data").size(), 1u);
    // Two of the cases use different host names, so a file left behind would upset the count in
    // the next round.
    fs::remove_all(drives.driveC + "/data");
  }
}

TEST_F(SplitterTest, ANameTypedAtThePromptIsAnnouncedAsTheFloppiesWillCarryIt) {
  struct Case {
    const char* hostName;
    const char* typed;
    const char* shownName;
  };
  // 5000 bytes fit on one floppy, so each run ends after the file information and needs no keys
  // beyond the name. A long name, or one with a space, is shown as an 8.3 alias, while a name that
  // already fits keeps the case it was typed in.
  const Case cases[] = {
      {"my_backup_archive.tar.gz", "C:\\DATA\\my_backup_archive.tar.gz\r", "MYBACK~1.GZ"},  // long: its alias
      {"read me.txt", "C:\\DATA\\READ ME.TXT\r", "README~1.TXT"},
      {"ARCHIVE.ZIP", "C:\\DATA\\archive.zip\r", "archive.zip"},  // short: as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostName);
    drives.WriteFile(std::string("c/data/") + c.hostName, Pattern(5000));
    auto result = Run("", Options(c.typed));
    EXPECT_EQ(result.rows[1], std::string("Nom        : ") + c.shownName);
    EXPECT_EQ(result.rows[2], "Répertoire : C:\\DATA");
    // A fresh folder for each case, so that no earlier file can influence the number in an alias.
    fs::remove_all(drives.driveC + "/data");
  }
}

TEST_F(SplitterTest, CutsTheFileOntoTheFloppies) {
  struct Case {
    std::size_t size;
    int floppies;
    bool realInstaller;
  };
  // The estimate is (file + installer + 87) / capacity + 1 in whole division. The first total is
  // exactly one capacity and gives 2. Then 3000000 + 1087 is a little over two capacities and
  // gives 3, and 10 MiB comes to about 7.2 and gives 8.
  const Case cases[] = {
      {static_cast<std::size_t>(kCapacity) - kFakeInstallerSize - 87, 2, false},
      {3000000, 3, true},
      {10 * 1024 * 1024, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The floppies of the last case go, or their files would take up room and change where the
    // slices end.
    fs::remove_all(drives.floppies);
    fs::create_directories(drives.floppies);
    std::string expectedInstaller = installer;
    // The built installer; up to 1 MB the set still takes 3 floppies (a sanitizer build's
    // installer is far larger and would not fit on the first floppy at all).
    if (c.realInstaller && fs::file_size(INSTALL_BIN) <= 1000000) {
      fs::copy_file(INSTALL_BIN, drives.workDir + "/install.exe", fs::copy_options::overwrite_existing);
      expectedInstaller = drives.ReadFile("c/work/install.exe");
    }
    std::string content = Pattern(c.size, static_cast<unsigned>(c.size));
    drives.WriteFile("c/data/ARCHIVE.ZIP", content);
    auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(KeysForFloppies(c.floppies)));
    EXPECT_EQ(result.exitCode, 0);
    auto screens = testkeys::TraceScreens(tracePath);
    EXPECT_NE(testkeys::FindScreen(screens, "Disquettes nécessaires : " + std::to_string(c.floppies) + " disquettes"),
              nullptr);
    // The next case must search only its own screens; an old trace could satisfy the search for
    // the estimate.
    std::remove(tracePath.c_str());
    EXPECT_TRUE(result.Shows("Tronsek v0.5.1"));
    char last[64];
    std::snprintf(last, sizeof last, "Crée le fichier 'ARCHIVE.%03d' : terminé", c.floppies - 1);
    EXPECT_TRUE(result.Shows(last));
    // This word belongs to the line shown when the estimated count was wrong, so its absence means
    // the script was right the first time.
    EXPECT_FALSE(result.Shows("incorrect"));
    ExpectCompleteSet(content, c.floppies, static_cast<std::uint16_t>(c.floppies), expectedInstaller);
    // Undoes the copy of the built installer, because the sizes of the other cases are reckoned
    // with the 1000-byte one.
    drives.WriteFile("c/work/install.exe", installer);
  }
}

TEST_F(SplitterTest, ALastFloppyFilledToItsLastByteLeavesTheSetWithoutSums) {
  // The first floppy keeps a cluster for the script and two for the installer; the second slice
  // leaves one byte of an empty floppy, in a cluster it takes.
  std::string content = Pattern(static_cast<std::size_t>(2 * kCapacity) - 2 * 512 - 512 - 1);
  drives.WriteFile("c/data/ARCHIVE.ZIP", content);
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(KeysForFloppies(2)));
  ASSERT_EQ(result.exitCode, 0);
  // A missing sums file is a warning in yellow and not a failure: the exit code is 0 and the
  // slices still join to the whole file.
  EXPECT_EQ(result.rows[17], "Pas de fichier de contrôle : ce jeu de disquettes ne pourra être vérifié.");
  EXPECT_EQ(result.AttrAt(0, 17), 0x0E);
  EXPECT_EQ(result.rows[19], "Tronsek v0.5.1");
  EXPECT_EQ(FilesIn(Floppy(2)), std::vector<std::string>{"ARCHIVE.001"});
  EXPECT_EQ(drives.ReadFile(FloppyRelative(1, "ARCHIVE.000")) + drives.ReadFile(FloppyRelative(2, "ARCHIVE.001")),
            content);
}

TEST_F(SplitterTest, ShowsTheFirstFloppyLinesInOrder) {
  // The smallest size that needs two floppies. The script and the installer take 1536 bytes in
  // clusters against 1087 in the estimate, so 449 bytes spill onto floppy 2.
  std::string content = Pattern(static_cast<std::size_t>(kCapacity) - kFakeInstallerSize - 87);
  drives.WriteFile("c/data/ARCHIVE.ZIP", content);
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(KeysForFloppies(2)));
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows[0], "[ Informations sur le fichier ]");
  EXPECT_EQ(result.AttrAt(0, 0), 0x3F);
  EXPECT_EQ(result.rows[4], "Disquettes nécessaires : 2 disquettes");
  // Column 25 is the digit 2 and column 27 the first letter of the word after it: both are in
  // light green.
  EXPECT_EQ(result.AttrAt(25, 4), 0x0A);
  EXPECT_EQ(result.AttrAt(27, 4), 0x0A);
  EXPECT_EQ(result.rows[5], "");
  EXPECT_EQ(result.rows[6], "Remarque: Si l'espace disponible sur les différentes disquettes est inférieur à");
  EXPECT_EQ(result.AttrAt(0, 6), 0x1E);
  // The nine characters of the label are yellow on blue; the text after them goes back to plain
  // grey on black.
  EXPECT_EQ(result.AttrAt(9, 6), 0x07);
  EXPECT_EQ(result.rows[7], "          1.44 Mo, plus de disquettes seront requises.");
  EXPECT_EQ(result.rows[8], "");
  EXPECT_EQ(result.rows[9], "Entrez le nom de l'installation (tapez echape pour quitter) :");
  EXPECT_EQ(result.rows[10].rfind("Installation Jeu", 0), 0u);
  EXPECT_EQ(result.rows[12], "[ Découpe des fichiers sur le disque dur ]");
  EXPECT_EQ(result.rows[13], "Crée le script d'installation : terminé");
  EXPECT_EQ(result.rows[14], "Copie le programme d'installation : terminé");
  EXPECT_EQ(result.rows[15], "Crée le fichier 'ARCHIVE.000' : terminé");
  EXPECT_EQ(result.rows[16], "Crée le fichier 'ARCHIVE.001' : terminé");
  EXPECT_EQ(result.rows[17], "Crée le fichier de contrôle 'ARCHIVE.SUM' : terminé");
  EXPECT_EQ(result.rows[18], "");
  EXPECT_EQ(result.rows[19], "Tronsek v0.5.1");
  auto screens = testkeys::TraceScreens(tracePath);
  std::size_t row = 0;
  ASSERT_NE(testkeys::FindScreen(screens, "Ces informations sont-elles exactes ?", &row), nullptr);
  // By the end row 12 shows the heading of the cutting phase, so the question was erased and its
  // row used again. The same holds for row 16, where the prompt for floppy 2 gives way to the line
  // of ARCHIVE.001.
  EXPECT_EQ(row, 12u);
  ASSERT_NE(testkeys::FindScreen(screens, "Veuillez insérer la disquette n°2, puis enfoncez une touche.", &row), nullptr);
  EXPECT_EQ(row, 16u);
}

TEST_F(SplitterTest, AWrongEstimateIsCorrectedOnTheFirstFloppy) {
  // Estimate 2; floppies 1 and 2 already hold files, so a third one is needed.
  std::string content = Pattern(static_cast<std::size_t>(kCapacity) - kFakeInstallerSize - 87);
  drives.WriteFile("c/data/ARCHIVE.ZIP", content);
  // In clusters this file takes 1000448 bytes and leaves 457216. Less 1536 for the script and the
  // installer, the first slice gets 455680 bytes.
  drives.WriteFile(FloppyRelative(1, "VIEUX.DAT"), std::string(1000000, 'v'));
  // 457216 is a whole number of clusters and leaves 1000448 bytes free. Of the 1456577 to cut,
  // 455680 and 1000448 are placed by then, so 449 bytes go onto floppy 3.
  drives.WriteFile(FloppyRelative(2, "VIEUX.DAT"), std::string(457216, 'w'));
  // At the request for floppy 1 the first key comes with floppy 3 still in the drive and is
  // refused. F11 twice then goes back from 3 to 1 before the next key.
  std::string keys = KeysForFloppies(3) + Answers({" ", std::string{kF11, kF11, ' '}});
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(keys));
  ASSERT_EQ(result.exitCode, 0);
  // The banner scrolled the screen by three rows at the end. The sums go onto the last floppy,
  // before the first one is asked for again.
  EXPECT_EQ(result.rows[14], "Crée le fichier 'ARCHIVE.002' : terminé");
  EXPECT_EQ(result.rows[15], "Crée le fichier de contrôle 'ARCHIVE.SUM' : terminé");
  EXPECT_EQ(result.rows[16], "Le nombre de disquette estimé s'est avéré incorrect : recrée");
  EXPECT_EQ(result.AttrAt(54, 16), 0x0A);
  // The reinsertion prompt and the wrong-floppy line are erased; the copy takes the prompt's row.
  EXPECT_EQ(result.rows[17], "Remplace le script d'installation : terminé");
  EXPECT_EQ(result.rows[18], "");
  EXPECT_EQ(result.rows[19], "Tronsek v0.5.1");
  EXPECT_TRUE(fs::exists(Floppy(3) + "/ARCHIVE.SUM"));
  auto screens = testkeys::TraceScreens(tracePath);
  std::size_t row = 0;
  EXPECT_NE(testkeys::FindScreen(screens, "Veuillez réinsérer la disquette n°1, puis enfoncez une touche.", &row), nullptr);
  // The trace shows the screen before it scrolled: row 20 here is row 17 at the end, where the
  // line about the replaced script now stands.
  EXPECT_EQ(row, 20u);
  EXPECT_NE(testkeys::FindScreen(screens, "- La première disquette SVP -", &row), nullptr);
  EXPECT_EQ(row, 21u);

  std::string joined;
  for (int n = 1; n <= 3; ++n) {
    char slice[32];
    std::snprintf(slice, sizeof slice, "ARCHIVE.%03d", n - 1);
    joined += drives.ReadFile(FloppyRelative(n, slice));
  }
  EXPECT_TRUE(joined == content);
  std::string script = drives.ReadFile(FloppyRelative(1, "install.tdx"));
  ASSERT_EQ(script.size(), 87u);
  // The first floppy was written with the estimate of 2; this is the corrected count, while the
  // slices themselves were not written again.
  EXPECT_EQ(LittleEndian(script, 85, 2), 3u);
  EXPECT_FALSE(drives.Exists(FloppyRelative(3, "install.tdx")));
  EXPECT_EQ(FilesIn(drives.driveC + "/data"), std::vector<std::string>{"ARCHIVE.ZIP"});
}

// Escape while the first floppy is asked for again: the first floppy keeps the estimated count,
// and the corrected local script, the only one with the right count, stays beside the file.
TEST_F(SplitterTest, EscapeBeforeTheCorrectionKeepsTheCorrectedLocalScript) {
  const std::string escape(1, kEscape);
  // Two places to give up: at once at the request for floppy 1, or after a key has been refused
  // because floppy 3 is still in the drive.
  for (const std::string& answers : {Answers({escape}), Answers({" ", escape})}) {
    SCOPED_TRACE(answers.size());
    // Clears the install.tdx that the first round leaves beside the file on purpose.
    fs::remove_all(drives.driveC + "/data");
    fs::remove_all(drives.floppies);  // the box too: floppy 1 in the drive, no floppy written
    fs::create_directories(drives.floppies);
    std::string content = Pattern(static_cast<std::size_t>(kCapacity) - kFakeInstallerSize - 87);
    drives.WriteFile("c/data/ARCHIVE.ZIP", content);
    drives.WriteFile(FloppyRelative(1, "VIEUX.DAT"), std::string(1000000, 'v'));
    drives.WriteFile(FloppyRelative(2, "VIEUX.DAT"), std::string(457216, 'w'));
    auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(KeysForFloppies(3) + answers));
    ASSERT_EQ(result.exitCode, 0) << result.Text();
    EXPECT_TRUE(result.Shows("Veuillez réinsérer la disquette n°1")) << result.Text();
    // Elsewhere in these tests the local script is gone after the run; here its presence is the
    // point.
    EXPECT_EQ(FilesIn(drives.driveC + "/data"), (std::vector<std::string>{"ARCHIVE.ZIP", "install.tdx"}));
    const std::string local = drives.ReadFile("c/data/install.tdx");
    ASSERT_EQ(local.size(), 87u);
    EXPECT_EQ(LittleEndian(local, 85, 2), 3u);
    EXPECT_EQ(LittleEndian(drives.ReadFile(FloppyRelative(1, "install.tdx")), 85, 2), 2u);
  }
}

TEST_F(SplitterTest, FloppiesWithTooLittleRoomAreRefusedUntilAKeyFindsABetterOne) {
  // Floppy 1 has 99840 bytes free and floppy 3 has 957440: each is refused with its own limit,
  // and the line goes away once a roomier floppy passes.
  std::string content = Pattern(static_cast<std::size_t>(kCapacity) - kFakeInstallerSize - 87);
  drives.WriteFile("c/data/ARCHIVE.ZIP", content);
  // The file takes 2652 clusters, 1357824 bytes, and leaves 99840, just under the 100200 asked of
  // a first floppy.
  drives.WriteFile(FloppyRelative(1, "VIEUX.DAT"), std::string(1357464, 'v'));
  // 977 clusters, 500224 bytes, leave 957440: plenty for a first floppy, but under the 1000200
  // asked of later ones.
  drives.WriteFile(FloppyRelative(3, "VIEUX.DAT"), std::string(500000, 'w'));
  const std::string next = std::string(1, kF12) + " ";
  // After the name and the confirmation, the space offers floppy 1, which is refused. The three
  // changes offer floppy 2, which takes the first slice, floppy 3, refused, and floppy 4, which
  // takes the second.
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(Answers({"Jeu\r", " ", " ", next, next, next})));
  ASSERT_EQ(result.exitCode, 0);
  auto screens = testkeys::TraceScreens(tracePath);
  std::size_t row = 0;
  ASSERT_NE(testkeys::FindScreen(screens, "La première disquette doit avoir au moins 100200 octets libres.", &row), nullptr);
  EXPECT_EQ(row, 14u);  // under the prompt for floppy 1
  ASSERT_NE(testkeys::FindScreen(screens, "La disquette doit avoir au moins 1000200 octets libres.", &row), nullptr);
  EXPECT_EQ(row, 17u);
  EXPECT_FALSE(result.Shows("doit avoir au moins"));
  EXPECT_EQ(result.rows[13], "Crée le script d'installation : terminé");
  EXPECT_EQ(result.rows[16], "Crée le fichier 'ARCHIVE.001' : terminé");
  // A refused floppy does not use up a slice number: the second slice is ARCHIVE.001 although it
  // lies on the fourth floppy of the box.
  EXPECT_TRUE(drives.Exists(FloppyRelative(2, "ARCHIVE.000")));
  EXPECT_TRUE(drives.Exists(FloppyRelative(4, "ARCHIVE.001")));
  EXPECT_EQ(FilesIn(Floppy(1)), std::vector<std::string>{"VIEUX.DAT"});
  EXPECT_EQ(FilesIn(Floppy(3)), std::vector<std::string>{"VIEUX.DAT"});
}

TEST_F(SplitterTest, SlicesAreMadeNextToTheFileToCut) {
  struct Case {
    const char* argument;
    const char* host;       // the file to cut, under the temporary root
    const char* hostDir;    // where its slices must be made
    const char* shownDir;
    const char* typedName;   // the installation name as typed
    // A std::string, because the empty name is stored as a single zero byte, which a C string
    // could not carry.
    std::string storedName;  // its length byte and characters in the script
  };
  // The directory has to be split off correctly when it contains a dot, is relative, is the root
  // or is absent. The first case also shows that spaces around a typed installation name are not
  // stored.
  const Case cases[] = {
      {"C:\\V1.0\\ARCHIVE.ZIP", "c/V1.0/ARCHIVE.ZIP", "c/V1.0", "C:\\V1.0", "  Jeu  ", "\x03" "Jeu"},
      {"DONNEES\\ARCHIVE.ZIP", "c/work/DONNEES/ARCHIVE.ZIP", "c/work/DONNEES", "DONNEES", "Jeu", "\x03" "Jeu"},
      {"C:\\ARCHIVE.ZIP", "c/ARCHIVE.ZIP", "c", "C:", "Jeu", "\x03" "Jeu"},
      {"ARCHIVE.ZIP", "c/work/ARCHIVE.ZIP", "c/work", "(courant)", "", std::string(1, '\0')},
      // Drive-relative: the current directory of C:, and no drive in the names.
      {"C:ARCHIVE.ZIP", "c/work/ARCHIVE.ZIP", "c/work", "C:", "Jeu", "\x03" "Jeu"},
  };
  std::string content = Pattern(static_cast<std::size_t>(kCapacity) - kFakeInstallerSize - 87);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    fs::remove_all(drives.floppies);
    fs::create_directories(drives.floppies);
    drives.WriteFile(c.host, content);
    std::vector<std::string> created;
    auto result = Run(c.argument, Options(KeysForFloppies(2, c.typedName)), [&](platform::Machine& pc) {
      // The hook only listens: it notes each file created and returns a default result, which
      // injects no fault.
      platform::HostDos(pc).faultHook = [&created](DosOp op, const std::string& host) {
        if (op == DosOp::kCreate) created.push_back(host);
        return FaultResult{};
      };
    });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.rows[2], std::string("Répertoire : ") + c.shownDir);
    const std::string dir = drives.root + "/" + c.hostDir;
    // The order matters as much as the places. The script and each slice are made beside the
    // source and then copied to the floppy, one slice at a time, while the installer and the sums
    // are created on the floppy only.
    EXPECT_EQ(created, (std::vector<std::string>{dir + "/install.tdx", Floppy(1) + "/install.tdx",
                                                 Floppy(1) + "/install.exe", dir + "/ARCHIVE.000",
                                                 Floppy(1) + "/ARCHIVE.000", dir + "/ARCHIVE.001",
                                                 Floppy(2) + "/ARCHIVE.001", Floppy(2) + "/ARCHIVE.SUM"}));
    EXPECT_FALSE(fs::exists(dir + "/install.tdx"));
    EXPECT_FALSE(fs::exists(dir + "/ARCHIVE.000"));
    EXPECT_EQ(drives.ReadFile(FloppyRelative(1, "ARCHIVE.000")) + drives.ReadFile(FloppyRelative(2, "ARCHIVE.001")),
              content);
    const std::string script = drives.ReadFile(FloppyRelative(1, "install.tdx"));
    // Only the bare name goes into the script, without the directory or drive of the argument.
    EXPECT_EQ(script.substr(5, 12), "\x0B" "ARCHIVE.ZIP");
    EXPECT_EQ(script.substr(18, c.storedName.size()), c.storedName);
    // A file left in the root could let the later case C:ARCHIVE.ZIP pass even if the name were
    // looked up in the root instead of the current directory.
    fs::remove(drives.root + "/" + c.host);
  }
}

TEST_F(SplitterTest, TheCopyBufferTakesWhatMemoryThereIs) {
  struct Case {
    std::uint32_t freeMemory;
    std::uint16_t bufferSize;  // 0: the memory report
  };
  drives.WriteFile("c/data/ARCHIVE.ZIP", Pattern(5000));
  // The buffer takes all free memory between two limits: at most 65535 bytes, the largest 16-bit
  // value, and at least 2048. One byte below the minimum ends the run with a report.
  for (const Case& c : {Case{0x7FFFFFFF, 65535}, Case{65535, 65535}, Case{30000, 30000}, Case{2048, 2048}, Case{2047, 0}}) {
    SCOPED_TRACE(c.freeMemory);
    auto options = Options("");
    options.freeMemory = c.freeMemory;
    std::uint16_t bufferSize = 0;
    auto result = harness::RunInProcess(std::move(options), [&](platform::Machine& pc) {
      // Only the start-up checks are run on a splitter object, as the buffer size cannot be read
      // from outside a whole run.
      splitter::Splitter tronsek(pc);
      tronsek.firstArgument = "C:\\DATA\\ARCHIVE.ZIP"_t;
      tronsek.StartupChecks();
      bufferSize = static_cast<std::uint16_t>(tronsek.copyBuffer.size());
      EXPECT_EQ(tronsek.copyBufferSize, c.bufferSize);
    });
    EXPECT_EQ(bufferSize, c.bufferSize);
    if (c.bufferSize == 0) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.rows[0], "Erreur lors de l'allocation du tampon mémoire de copie :");
      EXPECT_EQ(result.rows[1], "└> Mémoire insuffisante : 2047 octets libre contre les 2048 nécessaires.");
    } else {
      // -1 is what the harness reports when the code returns without ending the program, so here
      // the checks passed.
      EXPECT_EQ(result.exitCode, -1);
    }
  }
}

TEST_F(SplitterTest, AFloppyWriteFaultIsRetriedOnItsRow) {
  std::string content = Pattern(3000000);
  drives.WriteFile("c/data/ARCHIVE.ZIP", content);
  // The "r" answers the retry prompt, where any key but Escape tries again; the two floppy changes
  // follow as in a run without a fault.
  std::vector<std::string> answers = {"Jeu\r", " ", " ", "r", std::string(1, kF12) + " ", std::string(1, kF12) + " "};
  std::string slice = Floppy(1) + "/ARCHIVE.000";
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(Answers(answers)), [&](platform::Machine& pc) {
    int writes = 0;
    // The counter is captured by value and the lambda is mutable, so the count lives inside the
    // hook. A reference would dangle, because prepare returns before the splitter starts. The next
    // test does the same.
    platform::HostDos(pc).faultHook = [slice, writes](DosOp op, const std::string& host) mutable {
      // Fails exactly one write, the third to this slice. The error code is 0, so the program has
      // to notice the failure without one. The retry is the fourth write and goes through.
      if (op == DosOp::kWrite && host == slice && ++writes == 3) return FaultResult{0, 1000};
      return FaultResult{};
    };
  });
  ASSERT_EQ(result.exitCode, 0);
  auto screens = testkeys::TraceScreens(tracePath);
  std::size_t row = 0;
  const auto* prompt =
      testkeys::FindScreen(screens, "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.", &row);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(row, 17u);
  // The prompt leaves the slice's line in place two rows above it, so the copy can go on there and
  // the prompt can be erased.
  EXPECT_EQ((*prompt)[15].substr(0, 33), "Crée le fichier 'ARCHIVE.000' : ");
  EXPECT_FALSE(result.Shows("Erreur d'écriture"));
  // The sums and the joined contents would show a block that the retry had lost or written twice.
  ExpectCompleteSet(content, 3, 3, installer);
}

TEST_F(SplitterTest, EscapeAtAFloppyRetryEndsWithTheBanner) {
  drives.WriteFile("c/data/ARCHIVE.ZIP", Pattern(3000000));
  std::string slice = Floppy(1) + "/ARCHIVE.000";
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(Answers({"Jeu\r", " ", " ", std::string(1, kEscape)})),
                    [&](platform::Machine& pc) {
                      int writes = 0;
                      platform::HostDos(pc).faultHook = [slice, writes](DosOp op, const std::string& host) mutable {
                        // The first write succeeds and the second fails with an error code, which
                        // leaves exactly one full buffer in the file.
                        if (op == DosOp::kWrite && host == slice && ++writes == 2) return FaultResult{160, {}};
                        return FaultResult{};
                      };
                    });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows[0], "Tronsek v0.5.1");
  // One block of 65535 bytes. Escape at a retry leaves the copy on the floppy, unlike a confirmed
  // quit during the copy, which deletes it.
  EXPECT_EQ(fs::file_size(slice), 65535u);  // the partial copy stays
}

// A copy that ends the run lets go of its files before the clean-up deletes what the run put
// beside the file to cut: DOS must not delete a file that is still open. Seen in the order of
// the DOS calls on the file deleted: closed after it was last opened.
TEST_F(SplitterTest, AStoppedCopyClosesWhatTheCleanUpDeletes) {
  struct Case {
    const char* what;
    DosOp failing;
    std::string failingPath;  // on the floppy; empty: O at the quit prompt of the slice's copy
    std::string deleted;      // beside the file to cut
    int exitCode;
  };
  const std::string data = drives.driveC + "/data";
  const Case cases[] = {
      {"Escape at a retry of the slice", DosOp::kWrite, Floppy(1) + "/ARCHIVE.000", data + "/ARCHIVE.000", 0},
      {"Escape at a retry of the script", DosOp::kWrite, Floppy(1) + "/install.tdx", data + "/install.tdx", 0},
      {"O at the quit prompt", DosOp::kWrite, "", data + "/ARCHIVE.000", 0},
      {"the floppy refuses the script", DosOp::kCreate, Floppy(1) + "/install.tdx", data + "/install.tdx", 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(drives.floppies);
    drives.WriteFile("c/data/ARCHIVE.ZIP", Pattern(3000000));
    const std::string slice = Floppy(1) + "/ARCHIVE.000";
    bool sliceStarted = false;
    // Escape answers the first retry prompt, whichever file caused it. The case refused on
    // creation needs no answer, as it ends the run at once.
    auto options = Options(Answers({"Jeu\r", " ", " ", std::string(1, kEscape)}));
    if (c.failingPath.empty()) {
      options = Options("");
      // This frontend brings its own answers and sends an x once the condition holds, here the
      // first write of the slice to the floppy; the "o" then confirms the quit prompt.
      options.frontend = std::make_unique<testkeys::InterruptingFrontend>(Answers({"Jeu\r", " ", " ", "o"}),
                                                                          [&] { return sliceStarted; }, 'x');
    }
    bool open = false, deleted = false, deletedOpen = false;
    auto result = Run("C:\\DATA\\ARCHIVE.ZIP", std::move(options), [&](platform::Machine& pc) {
      platform::HostDos(pc).faultHook = [&](DosOp op, const std::string& host) {
        if (op == DosOp::kWrite && host == slice) sliceStarted = true;
        // Follows one file through the DOS calls: opening or creating sets the flag, closing
        // clears it. deletedOpen stays set once raised, so a later deletion in the right state
        // cannot hide an earlier one.
        if (host == c.deleted) {
          if (op == DosOp::kOpen || op == DosOp::kCreate) open = true;
          if (op == DosOp::kClose) open = false;
          if (op == DosOp::kDelete) {
            deleted = true;
            deletedOpen = deletedOpen || open;
          }
        }
        // An empty failingPath matches no file, so that case runs without a fault. The failed
        // creation returns 19, which the program passes on as its exit code.
        if (op == c.failing && host == c.failingPath) return FaultResult{op == DosOp::kCreate ? std::uint8_t{19} : std::uint8_t{160}, {}};
        return FaultResult{};
      };
    });
    EXPECT_EQ(result.exitCode, c.exitCode) << result.Text();
    // Without this the next check would also pass if nothing had been deleted at all.
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(deletedOpen) << "deleted while the copy held it open";
    EXPECT_EQ(FilesIn(data), std::vector<std::string>{"ARCHIVE.ZIP"});
  }
}

TEST_F(SplitterTest, AKeyDuringACopyOpensTheQuitPrompt) {
  drives.WriteFile("c/data/ARCHIVE.ZIP", Pattern(3000000));
  std::string slice = Floppy(1) + "/ARCHIVE.000";
  auto options = Options("");
  bool sliceStarted = false;
  // The x is an ordinary key that interrupts the copy; the lower-case o that follows is accepted
  // as the O the prompt asks for.
  options.frontend = std::make_unique<testkeys::InterruptingFrontend>(Answers({"Jeu\r", " ", " ", "o"}),
                                                                      [&] { return sliceStarted; }, 'x');
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", std::move(options), [&](platform::Machine& pc) {
    platform::HostDos(pc).faultHook = [slice, &sliceStarted](DosOp op, const std::string& host) {
      // Raised on the first write to the floppy's slice, so the key arrives in the middle of that
      // copy and not at an earlier prompt, where it would count as an answer.
      if (op == DosOp::kWrite && host == slice) sliceStarted = true;
      return FaultResult{};
    };
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.Shows("Efface le fichier : supprimé"));
  EXPECT_TRUE(result.Shows("Tronsek v0.5.1"));
  // After a confirmed quit the unfinished slice is removed from the floppy as well.
  EXPECT_FALSE(fs::exists(slice));
  auto screens = testkeys::TraceScreens(tracePath);
  EXPECT_NE(testkeys::FindScreen(screens, "Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation."), nullptr);
}

TEST_F(SplitterTest, EscapeAtTheConfirmationWritesNothing) {
  drives.WriteFile("c/data/ARCHIVE.ZIP", Pattern(3000000));
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(Answers({"Jeu\r", std::string(1, kEscape)})));
  EXPECT_EQ(result.exitCode, 0);
  // Row 12 held the confirmation question, which is erased before the banner is written below it.
  EXPECT_EQ(result.rows[12], "");
  EXPECT_EQ(result.rows[13], "Tronsek v0.5.1");
  EXPECT_EQ(FilesIn(drives.driveC + "/data"), std::vector<std::string>{"ARCHIVE.ZIP"});
  EXPECT_EQ(FilesIn(Floppy(1)), std::vector<std::string>{});
}

TEST_F(SplitterTest, RefusesFilesTooBigForTheSet) {
  struct Case {
    std::int64_t size;
    const char* action;
    const char* message;
  };
  // Three different limits. 2^31 is one more than a signed 32-bit size can hold, so opening fails.
  // 2^31 - 1 opens but would need 1474 floppies. The last total is exactly 999 capacities, which
  // the estimate turns into 1000.
  const Case cases[] = {
      {std::int64_t{1} << 31, "Erreur lors de ouverture du fichier à découper :",
       "└> Fichier trop grand : 2147483647 octets au plus."},
      {(std::int64_t{1} << 31) - 1, "Erreur lors de l'estimation du nombre de disquettes :",
       "└> Plus de 999 disquettes nécessaires."},
      {999 * kCapacity - static_cast<std::int64_t>(kFakeInstallerSize) - 87,
       "Erreur lors de l'estimation du nombre de disquettes :", "└> Plus de 999 disquettes nécessaires."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    drives.WriteFile("c/data/ARCHIVE.ZIP", "");
    fs::resize_file(drives.driveC + "/data/ARCHIVE.ZIP", static_cast<std::uintmax_t>(c.size));  // sparse
    auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(""));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.rows[0], c.action);
    EXPECT_EQ(result.rows[1], c.message);
    EXPECT_EQ(FilesIn(drives.driveC + "/data"), std::vector<std::string>{"ARCHIVE.ZIP"});
    EXPECT_EQ(FilesIn(Floppy(1)), std::vector<std::string>{});
  }
  // One byte less is still 999 floppies: the run goes on to the installation name.
  fs::resize_file(drives.driveC + "/data/ARCHIVE.ZIP",
                  static_cast<std::uintmax_t>(999 * kCapacity - static_cast<std::int64_t>(kFakeInstallerSize) - 88));
  // Escape at the installation name ends the run there, since only the estimate is of interest and
  // not a cut over 999 floppies.
  auto result = Run("C:\\DATA\\ARCHIVE.ZIP", Options(Answers({std::string(1, kEscape)})));
  EXPECT_EQ(result.exitCode, 0);
  auto screens = testkeys::TraceScreens(tracePath);
  EXPECT_NE(testkeys::FindScreen(screens, "Disquettes nécessaires : 999 disquettes"), nullptr);
}

TEST_F(SplitterTest, StopsBeforeAThousandthFloppy) {
  auto result = harness::RunInProcess(Options(""), [&](platform::Machine& pc) {
    // Sets the state directly, as if 999 floppies were full and 1000 bytes were left. No keys are
    // supplied, so the refusal has to come before any floppy is asked for.
    splitter::Splitter tronsek(pc);
    tronsek.slicing.diskIndex = splitter::kMaxFloppies;
    tronsek.slicing.remainingBytes = 1000;
    tronsek.FillFloppies();
  });
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.rows[0], "Erreur lors de la découpe du fichier :");
  EXPECT_EQ(result.rows[1], "└> Plus de 999 disquettes nécessaires.");
  EXPECT_EQ(FilesIn(Floppy(1)), std::vector<std::string>{});
}

}  // namespace

namespace {

// Stops at random blocks of a floppy's copy (O at the quit prompt): when the stopped copy is
// deleted, every slice finished before it lies whole on its floppy, on the disk and not in some
// buffer of the program.
TEST_F(SplitterTest, AStopAtARandomBlockFindsEveryFinishedSliceWholeOnItsFloppy) {
  const std::string source = Pattern(3500000, 5);
  // Floppy 1 also holds the script and the installer, one and two clusters.
  const std::vector<std::size_t> slices = {kCapacity - 512 - 1024, kCapacity, 3500000 - 2 * kCapacity + 1536};
  // A fixed seed, and a generator whose output the standard defines, so every run tries the same
  // ten stops and a failure can be repeated.
  std::mt19937 random(1223);
  for (int trial = 0; trial < 10; ++trial) {
    const int floppy = 1 + static_cast<int>(random() % 3);
    // Rounds up to the number of 65535-byte writes the slice takes: 23 for either of the first two
    // floppies and 9 for the third. The block chosen counts from 0.
    const std::size_t block = random() % ((slices[floppy - 1] + 65534) / 65535);
    SCOPED_TRACE("floppy " + std::to_string(floppy) + ", block " + std::to_string(block));
    fs::remove_all(drives.floppies);
    drives.WriteFile("c/data/ARCHIVE.ZIP", source);
    auto sliceName = [](int n) { return "ARCHIVE.00" + std::to_string(n - 1); };
    const std::string slice = Floppy(floppy) + "/" + sliceName(floppy);
    std::vector<std::string> answers = {"Jeu\r", " ", " "};
    // Floppies before the chosen one are filled normally; the "o" added after them is left for the
    // quit prompt.
    for (int n = 2; n <= floppy; ++n) answers.push_back(std::string(1, kF12) + " ");
    answers.push_back("o");
    auto options = Options("");
    std::size_t writes = 0;
    options.frontend = std::make_unique<testkeys::InterruptingFrontend>(Answers(answers),
                                                                        [&] { return writes > block; }, 'x');
    bool checked = false;
    auto result = Run("C:\\DATA\\ARCHIVE.ZIP", std::move(options), [&](platform::Machine& pc) {
      platform::HostDos(pc).faultHook = [&](DosOp op, const std::string& host) {
        if (op == DosOp::kWrite && host == slice) ++writes;
        // The deletion of the stopped slice is the moment to look: the program is still running,
        // so data it had not yet written out would be missing from the host files read here.
        if (op == DosOp::kDelete && host == slice) {
          checked = true;
          std::size_t at = 0;
          // With floppy 1 chosen no slice is finished yet and the loop does nothing; that trial
          // only checks that the stopped copy is deleted.
          for (int n = 1; n < floppy; ++n) {
            const std::string finished = drives.ReadFile(FloppyRelative(n, sliceName(n)));
            EXPECT_EQ(finished.size(), slices[n - 1]) << n;
            EXPECT_TRUE(finished == source.substr(at, slices[n - 1])) << n;
            // Moves to where the next slice starts in the source: after floppy 1, offset 1456128.
            at += slices[n - 1];
          }
        }
        return FaultResult{};
      };
    });
    EXPECT_EQ(result.exitCode, 0);
    // Shows that the hook saw the deletion, so the comparisons inside it were reached.
    EXPECT_TRUE(checked) << result.Text();
    EXPECT_TRUE(result.Shows("Efface le fichier : supprimé"));
    EXPECT_FALSE(fs::exists(slice));
  }
}

}  // namespace
