// The user's own files beside the file to cut, run after run of the real splitter: names the cut
// would take are refused before anything is written, a name taken while it runs is never
// replaced (nor written through a link), and every orderly end takes away what the run left.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTwoMegabytes = 2 * 1000 * 1000;  // three floppies at most, four names checked

std::string Cut(const Sandbox& sandbox, const std::string& name) { return sandbox.data + "/" + name; }

struct Beside {
  const char* what;
  const char* toCut;      // the file to cut, in c/donnees
  const char* userFile;   // the user's file (or folder, ending in /) beside it
  const char* reported;   // the name the report shows
  std::string bytes = {};  // the user's file, when not a pattern
};

// A script as the splitter writes it, then changed at `at` (or cut to `size`): nearly ours is
// still the user's file.
std::string NearScript(std::size_t at, char byte, std::size_t size = 87) {
  std::string script = "QVZ05\x07" "BIG.BIN" + std::string(5, '\0') + "\x03Jeu" + std::string(59, '\0') +
                       std::string("\x40\x42\x0f\x00\x02\x00", 6);
  if (at < script.size()) script[at] = byte;
  script.resize(size, '\0');
  return script;
}

TEST(UserFiles, NamesTheCutWouldTakeAreRefusedBeforeAnythingIsWritten) {
  const std::vector<Beside> cases = {
      {"a first slice, in capitals", "big.bin", "BIG.000", "C:\\donnees\\big.000"},
      {"a later slice", "big.bin", "big.001", "C:\\donnees\\big.001"},
      {"the last slice the cut could need", "big.bin", "big.002", "C:\\donnees\\big.002"},
      {"the script", "big.bin", "INSTALL.TDX", "C:\\donnees\\install.tdx"},
      {"a script of another version", "big.bin", "install.tdx", "C:\\donnees\\install.tdx", NearScript(4, '4')},
      {"a script of another signature", "big.bin", "install.tdx", "C:\\donnees\\install.tdx", NearScript(1, 'X')},
      {"a script one byte short", "big.bin", "install.tdx", "C:\\donnees\\install.tdx", NearScript(87, 0, 86)},
      {"a script one byte longer", "big.bin", "install.tdx", "C:\\donnees\\install.tdx", NearScript(87, 0, 88)},
      {"a script with a name too long", "big.bin", "install.tdx", "C:\\donnees\\install.tdx", NearScript(5, 13)},
      {"a script with an installation name too long", "big.bin", "install.tdx", "C:\\donnees\\install.tdx",
       NearScript(18, 63)},
      {"a folder of a slice's name", "big.bin", "BIG.000/", "C:\\donnees\\big.000"},
      {"the file to cut named like its first slice", "data.000", nullptr, "C:\\donnees\\data.000"},
  };
  for (const Beside& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    const std::string source = PatternBytes(kTwoMegabytes, 3);
    WriteHostFile(Cut(sandbox, c.toCut), source);
    const std::string user = c.bytes.empty() ? PatternBytes(5000, 9) : c.bytes;
    if (c.userFile != nullptr) {
      std::string name = c.userFile;
      if (name.back() == '/') {
        fs::create_directories(Cut(sandbox, name));
      } else {
        WriteHostFile(Cut(sandbox, name), user);
      }
    }
    const Listing before = ListTree(sandbox.root);
    ProgramRun run(TRONSEK_BIN, {Cut(sandbox, c.toCut)}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 1);
    const std::string output = run.Output();
    EXPECT_TRUE(Holds(output, "Erreur lors de préparation de la découpe :")) << output;
    EXPECT_TRUE(Holds(output, "└> Un fichier de ce nom existe déjà à côté du fichier à découper.")) << output;
    EXPECT_TRUE(Holds(output, std::string("(fichier:'") + c.reported + "')")) << output;
    EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"box/"}), "");
    EXPECT_TRUE(ReadHostFile(Cut(sandbox, c.toCut)) == source);
    if (c.userFile != nullptr && std::string(c.userFile).back() != '/') {
      EXPECT_TRUE(ReadHostFile(Cut(sandbox, c.userFile)) == user);
    }
  }
}

TEST(UserFiles, ACutBesideOtherSetsLeavesThemAndNothingElse) {
  Sandbox sandbox;
  const std::string mine0 = PatternBytes(7000, 1), mine1 = PatternBytes(9000, 2);
  WriteHostFile(Cut(sandbox, "BIG.000"), mine0);
  WriteHostFile(Cut(sandbox, "big.001"), mine1);
  const std::string source = PatternBytes(3 * 1024 * 1024, 7);
  std::string failure;
  // CutOntoBox cuts c/donnees/big.bin: another stem is needed beside BIG.000.
  WriteHostFile(Cut(sandbox, "other.bin"), source);
  ProgramRun run(TRONSEK_BIN, {Cut(sandbox, "other.bin")}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
  std::vector<Step> steps = SplitterToFirstFloppy();
  steps.push_back({"Veuillez insérer la disquette n°2", std::string(kF12) + "\r"});
  steps.push_back({"Veuillez insérer la disquette n°3", std::string(kF12) + "\r"});
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(ReadHostFile(Cut(sandbox, "BIG.000")) == mine0);
  EXPECT_TRUE(ReadHostFile(Cut(sandbox, "big.001")) == mine1);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(sandbox.data)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"BIG.000", "big.001", "other.bin"}));
  EXPECT_TRUE(ReadHostFile(sandbox.box + "/disk001/other.000") + ReadHostFile(sandbox.box + "/disk002/other.001") +
                  ReadHostFile(sandbox.box + "/disk003/other.002") ==
              source);
}

// A name taken after the check, while the splitter waits for floppy 2: a file, or a link that
// leads elsewhere. The slice is not made, nothing is written through the link, and the report's
// clean-up takes the script away.
TEST(UserFiles, ANameTakenDuringTheCutIsNeverReplacedNorWrittenThrough) {
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    Sandbox sandbox;
    const std::string source = PatternBytes(3 * 1024 * 1024, 5);
    WriteHostFile(Cut(sandbox, "big.bin"), source);
    ProgramRun run(TRONSEK_BIN, {Cut(sandbox, "big.bin")}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
    std::string failure;
    ASSERT_TRUE(Drive(run, SplitterToFirstFloppy(), failure)) << failure;
    ASSERT_TRUE(run.WaitForScreen("Veuillez insérer la disquette n°2"));
    const std::string elsewhere = sandbox.driveC + "/elsewhere";
    const std::string mine = PatternBytes(3000, 4);
    if (link) {
      WriteHostFile(elsewhere, mine);
      fs::create_symlink(elsewhere, Cut(sandbox, "BIG.001"));
    } else {
      WriteHostFile(Cut(sandbox, "BIG.001"), mine);
    }
    run.Type(std::string(kF12) + "\r");
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_TRUE(Holds(run.Output(), "(fichier:'C:\\donnees\\big.001')")) << run.Output();
    EXPECT_TRUE(ReadHostFile(link ? elsewhere : Cut(sandbox, "BIG.001")) == mine);
    EXPECT_FALSE(fs::exists(Cut(sandbox, "install.tdx")));
    EXPECT_FALSE(fs::exists(Cut(sandbox, "big.000")));
  }
}

TEST(UserFiles, OrderlyEndsTakeAwayWhatTheRunLeftAndAKilledRunsLeftoversAreNamed) {
  Sandbox sandbox;
  const std::string source = PatternBytes(3 * 1024 * 1024, 6);
  WriteHostFile(Cut(sandbox, "big.bin"), source);
  auto splitter = [&] {
    return std::make_unique<ProgramRun>(TRONSEK_BIN, std::vector<std::string>{Cut(sandbox, "big.bin")}, sandbox.tools,
                                        sandbox.Environment(), sandbox.scratch);
  };
  auto onlyTheSource = [&] {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(sandbox.data)) left.push_back(entry.path().filename().string());
    return left == std::vector<std::string>{"big.bin"};
  };
  std::string failure;
  {  // Escape at the prompt for floppy 2: the script was beside the file until then.
    auto run = splitter();
    ASSERT_TRUE(Drive(*run, SplitterToFirstFloppy(), failure)) << failure;
    ASSERT_TRUE(Drive(*run, {{"Veuillez insérer la disquette n°2", "\x1b"}}, failure)) << failure;
    EXPECT_EQ(run->Wait(), 0);
    EXPECT_TRUE(Holds(run->Output(), "Tronsek v0.5.1"));
    EXPECT_TRUE(onlyTheSource());
  }
  {  // Killed there: no clean-up runs. The script it left is one of ours, which the next run
     // replaces; a file of the user's by that name is refused and kept.
    for (const auto& entry : fs::directory_iterator(sandbox.box + "/disk001")) fs::remove(entry.path());
    auto run = splitter();
    ASSERT_TRUE(Drive(*run, SplitterToFirstFloppy(), failure)) << failure;
    ASSERT_TRUE(run->WaitForScreen("Veuillez insérer la disquette n°2")) << run->LastScreen() << run->Output();
    run->Kill(SIGKILL);
    run->Wait();
    ASSERT_TRUE(IsSplittersScript(ReadHostFile(Cut(sandbox, "install.tdx"))));
    for (const auto& entry : fs::directory_iterator(sandbox.box + "/disk001")) fs::remove(entry.path());
    auto again = splitter();
    ASSERT_TRUE(Drive(*again, SplitterToFirstFloppy(), failure)) << failure;
    ASSERT_TRUE(Drive(*again, {{"Veuillez insérer la disquette n°2", "\x1b"}}, failure)) << failure;
    EXPECT_EQ(again->Wait(), 0) << again->Output();
    EXPECT_TRUE(onlyTheSource());

    const std::string users = ReadHostFile(sandbox.box + "/disk001/install.tdx") + "x";  // one byte more
    WriteHostFile(Cut(sandbox, "install.tdx"), users);
    auto refused = splitter();
    refused->CloseInput();
    EXPECT_EQ(refused->Wait(), 1);
    EXPECT_TRUE(Holds(refused->Output(), "(fichier:'C:\\donnees\\install.tdx')")) << refused->Output();
    EXPECT_EQ(ReadHostFile(Cut(sandbox, "install.tdx")), users) << "the refusal touched a file it did not make";
  }
  EXPECT_TRUE(ReadHostFile(Cut(sandbox, "big.bin")) == source);
}

// Names the installer uses for itself in its destination cannot be the file it rebuilds there.
TEST(UserFiles, TheInstallersOwnNamesAreNotCut) {
  for (const char* name : {"CRASH.CRH", "install.exe", "Install.Tdx"}) {
    SCOPED_TRACE(name);
    Sandbox sandbox;
    WriteHostFile(Cut(sandbox, name), PatternBytes(kTwoMegabytes, 8));
    const Listing before = ListTree(sandbox.root);
    ProgramRun run(TRONSEK_BIN, {Cut(sandbox, name)}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_TRUE(Holds(run.Output(), "└> Nom réservé aux fichiers de l'installation.")) << run.Output();
    EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"box/"}), "");
  }
}

// The file rewritten while it is being cut (in place, or replaced under its name): the set would
// match neither version, and the run says so at the next floppy prompt.
TEST(UserFiles, AFileChangedDuringTheCutStopsTheRun) {
  struct Change {
    const char* what;
    bool replace;
  };
  for (const Change& c : {Change{"rewritten in place", false}, Change{"replaced under its name", true}}) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    const std::string source = PatternBytes(3 * 1024 * 1024, 2);
    WriteHostFile(Cut(sandbox, "big.bin"), source);
    ProgramRun run(TRONSEK_BIN, {Cut(sandbox, "big.bin")}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
    std::string failure;
    ASSERT_TRUE(Drive(run, SplitterToFirstFloppy(), failure)) << failure;
    ASSERT_TRUE(run.WaitForScreen("Veuillez insérer la disquette n°2"));
    const std::string changed = PatternBytes(source.size(), 12);
    if (c.replace) {
      WriteHostFile(Cut(sandbox, "big.new"), changed);
      fs::rename(Cut(sandbox, "big.new"), Cut(sandbox, "big.bin"));
    } else {
      // Same size, other bytes: only the time of writing tells.
      std::FILE* f = std::fopen(Cut(sandbox, "big.bin").c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fwrite(changed.data(), 1, 100, f);
      std::fclose(f);
    }
    run.Type(std::string(kF12) + "\r");
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_TRUE(Holds(run.Output(), "Erreur lors de la découpe du fichier :")) << run.Output();
    EXPECT_TRUE(Holds(run.Output(), "└> Le fichier a changé pendant la découpe : disquettes inutilisables.")) << run.Output();
    EXPECT_FALSE(fs::exists(Cut(sandbox, "install.tdx")));
  }
}

// A path of more than 255 characters is refused whole: a cut one would name another file.
TEST(UserFiles, APathLongerThanATextIsRefusedNotCut) {
  Sandbox sandbox;
  std::string folder = sandbox.data;
  for (int level = 0; level < 29; ++level) folder += "/dir" + std::to_string(10000 + level).substr(1);
  folder += "/ab";
  fs::create_directories(folder);
  WriteHostFile(folder + "/ARCHIVE.ZIP", PatternBytes(kTwoMegabytes, 1));
  // C:\donnees + 29 × \dirNNNN + \ab + \ARCHIVE.ZIP: 257 characters; the first 255 end in
  // ARCHIVE.Z, which must never be opened.
  WriteHostFile(folder + "/ARCHIVE.Z", PatternBytes(kTwoMegabytes, 2));
  const Listing before = ListTree(sandbox.root);
  ProgramRun run(TRONSEK_BIN, {folder + "/ARCHIVE.ZIP"}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
  run.CloseInput();
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_TRUE(Holds(run.Output(), "Erreur lors de ouverture du fichier à découper :")) << run.Output();
  EXPECT_TRUE(Holds(run.Output(), "└> Chemin trop long : 255 caractères au plus.")) << run.Output();
  EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"box/"}), "");
}

}  // namespace
}  // namespace e2e
