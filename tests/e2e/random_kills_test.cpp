// Both programs killed with SIGKILL at random moments (inside a copy, at a prompt, in the resume
// question, on the success screen), then used again as a person would: nothing of the user's is
// ever lost, and the file comes out whole. Each trial has its own seed, printed with its kill
// point as it starts (so that a hang or a crash of the test names it too) and shown again when
// it fails; set TRONSEK_TEST_SEED to it to run that trial first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kTrials = 30;
constexpr std::size_t kFloppyBytes = 1457664;
constexpr char kSuccess[] = "--- Enfoncez une touche pour quitter ---";
constexpr char kFloppyPrompt[] = "Insérez le disquette numéro ";
constexpr char kResumeQuestion[] = "Voulez-vous reprendre l'installation plus tard";
const std::string kDestinationLine = "C:\\dest\\\r";

unsigned FirstSeed() {
  if (const char* given = std::getenv("TRONSEK_TEST_SEED")) return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  return std::random_device{}();
}

// Which answers a killed run gets: all of the first `answered`, then, half the time, the screen
// of the next one is awaited (the kill then comes at that prompt) but not answered. The kill
// comes `delay` after that: from at once to a quarter of a second, about as often in each power
// of two, so that moments early in a copy are as likely as those at the prompt that follows it.
struct KillPoint {
  std::size_t answered;
  bool awaitNext;
  std::chrono::microseconds delay;
};

KillPoint PickKillPoint(std::size_t steps, std::mt19937& rng) {
  const std::size_t answered = rng() % (steps + 1);
  const bool awaitNext = answered < steps && rng() % 2 == 0;
  const unsigned bits = static_cast<unsigned>(rng() % 19);
  return {answered, awaitNext, std::chrono::microseconds(rng() % (1u << bits))};
}

std::string Described(KillPoint point) {
  return "killed after " + std::to_string(point.answered) + (point.awaitNext ? " answers, at the next screen, " : " answers, ") +
         std::to_string(point.delay.count()) + " us later";
}

// The trial's seed and plan, on the standard output at once: a trial that hangs until the test
// is stopped, or that brings the test down, still names itself. The plan, for a SCOPED_TRACE.
std::string Announced(unsigned seed, const std::string& plan) {
  std::printf("TRONSEK_TEST_SEED=%u: %s\n", seed, plan.c_str());
  std::fflush(stdout);
  return plan;
}

// The run killed at `point`; its last screen, for the trace of what follows.
std::string KillAt(ProgramRun& run, KillPoint point) {
  std::this_thread::sleep_for(point.delay);
  run.Kill(SIGKILL);
  run.Wait();
  return "the killed run's last screen:\n" + run.LastScreen() + "\nits output:\n" + run.Output();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a kill left in `folder`: each name and its size.
std::string LeftIn(const std::string& folder) {
  std::string listing = "the kill left in " + folder + ":";
  if (fs::exists(folder)) {
    for (const std::string& name : Names(folder)) listing += " " + name + " (" + std::to_string(FileSize(folder + "/" + name)) + ")";
  }
  return listing;
}

// Fresh floppies, as a person takes after a run that went wrong.
void EmptyTheBox(const Sandbox& sandbox) {
  fs::remove_all(sandbox.box);
  fs::create_directories(sandbox.box);
}

// The splitter's estimate, which counts bytes.
std::size_t EstimatedFloppies(const Sandbox& sandbox, std::size_t bytes) {
  return (FileSize(sandbox.installer) + bytes + 87) / kFloppyBytes + 1;
}

// The floppies the cut fills: the first also holds the script and the installer, each in whole
// clusters of 512 bytes, so the estimate can be one short.
std::size_t FloppiesFor(const Sandbox& sandbox, std::size_t bytes) {
  auto clusters = [](std::size_t n) { return (n + 511) / 512 * 512; };
  const std::size_t first = kFloppyBytes - clusters(87) - clusters(FileSize(sandbox.installer));
  return bytes <= first ? 1 : 1 + (bytes - first + kFloppyBytes - 1) / kFloppyBytes;
}

// F11 down to the first floppy, then F12 up to `number`, then any key: right whatever floppy the
// drive held.
std::string InsertFloppy(int number) { return "\x85\x85\x85" + std::string(number - 1, kF12[0]) + "\r"; }

int FloppyAsked(const std::string& screen) {
  const std::size_t at = screen.rfind(kFloppyPrompt);
  return at == std::string::npos ? 0 : std::atoi(screen.c_str() + at + std::string(kFloppyPrompt).size());
}

// The file a splitter's refusal names in C:\donnees ("" when it names none there).
std::string RefusedName(const std::string& output) {
  const std::string lead = "(fichier:'C:\\donnees\\";
  const std::size_t at = output.find(lead);
  if (at == std::string::npos) return "";
  const std::size_t start = at + lead.size();
  return output.substr(start, output.find('\'', start) - start);
}

bool IsTheSplittersOwn(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower == "install.tdx") return true;
  return lower.size() == 7 && lower.rfind("big.", 0) == 0 &&
         std::all_of(lower.begin() + 4, lower.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

TEST(RandomKills, AKilledCutLeavesTheUsersFilesAndOnlyWhatTheNextRunNames) {
  const unsigned first = FirstSeed();
  Sandbox sandbox;
  // Another set's slices and a note beside the file to cut: never touched.
  const std::map<std::string, std::string> mine = {
      {"OLD.000", PatternBytes(6000, 1)}, {"old.001", PatternBytes(4000, 2)}, {"readme.txt", "Lisez-moi\r\n"}};
  for (const auto& [name, bytes] : mine) WriteHostFile(sandbox.data + "/" + name, bytes);
  const std::string toCut = sandbox.data + "/big.bin";
  auto splitter = [&] {
    return std::make_unique<ProgramRun>(TRONSEK_BIN, std::vector<std::string>{toCut}, sandbox.tools, sandbox.Environment(),
                                        sandbox.scratch);
  };

  for (int trial = 0; trial < kTrials; ++trial) {
    const unsigned seed = first + static_cast<unsigned>(trial);
    SCOPED_TRACE("TRONSEK_TEST_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::string source = PatternBytes(kFloppyBytes + rng() % kFloppyBytes, seed);  // two or three floppies
    WriteHostFile(toCut, source);
    std::vector<Step> steps = SplitterToFirstFloppy();
    const std::size_t floppies = FloppiesFor(sandbox, source.size());
    for (std::size_t n = 2; n <= floppies; ++n)
      steps.push_back({"Veuillez insérer la disquette n°" + std::to_string(n), std::string(kF12) + "\r"});
    // One floppy more than announced: the script on the first is written again.
    if (floppies > EstimatedFloppies(sandbox, source.size())) steps.push_back({"Veuillez réinsérer la disquette n°1", InsertFloppy(1)});
    EmptyTheBox(sandbox);

    const KillPoint point = PickKillPoint(steps.size(), rng);
    SCOPED_TRACE(Announced(seed, std::to_string(source.size()) + " bytes, " + std::to_string(floppies) + " floppies, " +
                                     Described(point)));
    std::string failure;
    std::string killed;
    {
      auto run = splitter();
      ASSERT_TRUE(Drive(*run, {steps.begin(), steps.begin() + static_cast<long>(point.answered)}, failure)) << failure;
      if (point.awaitNext) {
        ASSERT_TRUE(Drive(*run, {{steps[point.answered].waitFor, ""}}, failure)) << failure;
      }
      killed = KillAt(*run, point);
    }
    SCOPED_TRACE(LeftIn(sandbox.data));
    SCOPED_TRACE(killed);
    EXPECT_TRUE(ReadHostFile(toCut) == source) << "the file to cut changed";
    std::map<std::string, std::string> left;  // lower case -> the name on the disk
    for (const std::string& name : Names(sandbox.data)) {
      if (name == "big.bin") continue;
      if (auto it = mine.find(name); it != mine.end()) {
        EXPECT_TRUE(ReadHostFile(sandbox.data + "/" + name) == it->second) << name << " changed";
        continue;
      }
      EXPECT_TRUE(IsTheSplittersOwn(name)) << "a killed cut left " << name;
      if (Lower(name) == "install.tdx" && IsSplittersScript(ReadHostFile(sandbox.data + "/" + name))) continue;
      left[Lower(name)] = name;
    }
    for (const auto& [name, bytes] : mine) EXPECT_TRUE(fs::exists(sandbox.data + "/" + name)) << name << " is gone";

    // Started again on fresh floppies: each refusal names one leftover, which the person removes.
    EmptyTheBox(sandbox);
    std::unique_ptr<ProgramRun> run;
    constexpr std::size_t kCheckedBy = 3;  // the names are checked once floppy 1 is in
    const std::size_t attempts = left.size() + 1;
    for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
      run = splitter();
      std::size_t reached = 0;
      while (reached <= kCheckedBy && run->WaitForScreen(steps[reached].waitFor)) {
        if (reached < kCheckedBy) run->Type(steps[reached].keys);
        ++reached;
      }
      if (reached > kCheckedBy) break;
      ASSERT_EQ(run->Wait(), 1) << run->Output();
      const auto it = left.find(Lower(RefusedName(run->Output())));
      ASSERT_TRUE(it != left.end()) << "the refusal names no leftover:\n" << run->Output();
      fs::remove(sandbox.data + "/" + it->second);
      left.erase(it);
    }
    EXPECT_TRUE(left.empty()) << "leftovers no refusal named, beginning with " << left.begin()->second;
    run->Type(steps[kCheckedBy].keys);
    ASSERT_TRUE(Drive(*run, {steps.begin() + kCheckedBy + 1, steps.end()}, failure)) << failure;
    ASSERT_EQ(run->Wait(), 0) << run->LastScreen() << "\noutput:\n" << run->Output();
    std::string joined;
    for (std::size_t n = 0; n < floppies; ++n) {
      const std::string counter = std::to_string(1000 + n).substr(1), disk = std::to_string(1001 + n).substr(1);
      joined += ReadHostFile(sandbox.box + "/disk" + disk + "/big." + counter);
    }
    EXPECT_TRUE(joined == source) << "the slices of the clean run are not the file";
    std::vector<std::string> expected = {"big.bin"};
    for (const auto& [name, bytes] : mine) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(sandbox.data), expected);
    for (const auto& [name, bytes] : mine) EXPECT_TRUE(ReadHostFile(sandbox.data + "/" + name) == bytes) << name;
    if (HasFatalFailure()) return;
  }
}

class RandomlyKilledInstaller : public testing::Test {
 protected:
  Sandbox sandbox;
  std::string source;
  std::string floppy1 = sandbox.box + "/disk001";
  std::string dest = sandbox.driveC + "/dest";
  std::string target = dest + "/big.bin";

  void SetUp() override {
    // Three floppies, the last one short.
    source = PatternBytes(2 * kFloppyBytes - FileSize(sandbox.installer) + 150000, 21);
    std::string failure;
    ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  }
  std::unique_ptr<ProgramRun> Installer(const std::string& from) {
    return std::make_unique<ProgramRun>(from + "/install.exe", std::vector<std::string>{}, from, sandbox.Environment(),
                                        sandbox.scratch);
  }
  // Follows `steps` to `point`; a success screen seen on the way must stand for the whole file.
  void DriveTo(ProgramRun& run, const std::vector<Step>& steps, KillPoint point) {
    for (std::size_t i = 0; i < point.answered + (point.awaitNext ? 1 : 0); ++i) {
      ASSERT_TRUE(run.WaitForScreen(steps[i].waitFor)) << "never showed " << steps[i].waitFor << ":\n" << run.LastScreen();
      if (steps[i].waitFor == kSuccess) {
        EXPECT_TRUE(ReadHostFile(target) == source) << "a success screen over another file";
      }
      if (i < point.answered) run.Type(steps[i].keys);
    }
  }
  // The person finishing the job: from the destination when a stop left its record and installer
  // there, else from floppy 1; the destination typed, a file of another size replaced, one of the
  // right size kept, each floppy put in as asked. The exit code of the run.
  int Finish(bool& succeeded) {
    const bool resume = fs::exists(dest + "/crash.crh") && fs::exists(dest + "/install.exe");
    auto run = Installer(resume ? dest : floppy1);
    const std::vector<std::string> screens = {
        "Entrez le répertoire destination", "Il se peut qu'il provienne d'une installation échouée", "Sa taille est identique",
        kFloppyPrompt, kSuccess};
    const std::vector<std::string> answers = {kDestinationLine, "\r", "\r", "", "\r"};
    for (int answered = 0; answered < 20; ++answered) {
      const int at = run->WaitForAnyScreen(screens);
      if (at < 0) break;
      if (at == 4) {
        succeeded = true;
        EXPECT_TRUE(ReadHostFile(target) == source) << "a success screen over another file";
      }
      run->Type(at == 3 ? InsertFloppy(FloppyAsked(run->LastScreen())) : answers[at]);
    }
    const int code = run->Wait();
    EXPECT_EQ(code, 0) << (resume ? "resumed from the destination" : "started from floppy 1") << "; last screen:\n"
                       << run->LastScreen() << "\noutput:\n" << run->Output();
    return code;
  }
};

TEST_F(RandomlyKilledInstaller, TheNextRunRebuildsTheFileAndNeverDeletesAWholeOne) {
  const unsigned first = FirstSeed();
  const Listing floppies = ListTree(sandbox.box);
  for (int trial = 0; trial < kTrials; ++trial) {
    const unsigned seed = first + static_cast<unsigned>(trial);
    SCOPED_TRACE("TRONSEK_TEST_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    fs::remove_all(dest);

    // Killed in a run from floppy 1 that goes to its end or stops at floppy `stopAt` to resume
    // later; or in the run resumed from the destination after such a stop.
    const int plan = static_cast<int>(rng() % 3);
    const int stopAt = 2 + static_cast<int>(rng() % 2);
    std::vector<Step> fromFloppy1 = {{"Entrez le répertoire destination", kDestinationLine}};
    for (int n = 2; n <= 3; ++n) {
      if (plan != 0 && n == stopAt) {
        fromFloppy1.push_back({kFloppyPrompt + std::to_string(n), "\x1b"});
        fromFloppy1.push_back({kResumeQuestion, rng() % 2 == 0 ? "O" : "o"});  // both save
        // The installer copied beside the record comes from floppy 1.
        if (n > 2) fromFloppy1.push_back({kFloppyPrompt + std::string("1"), InsertFloppy(1)});
        break;
      }
      fromFloppy1.push_back({kFloppyPrompt + std::to_string(n), InsertFloppy(n)});
    }
    if (plan == 0) fromFloppy1.push_back({kSuccess, "\r"});
    std::vector<Step> killed = fromFloppy1;
    if (plan == 2) {
      auto run = Installer(floppy1);
      std::string failure;
      ASSERT_TRUE(Drive(*run, fromFloppy1, failure)) << failure;
      ASSERT_EQ(run->Wait(), 0) << run->LastScreen() << "\noutput:\n" << run->Output();
      killed.clear();
      for (int n = stopAt; n <= 3; ++n) killed.push_back({kFloppyPrompt + std::to_string(n), InsertFloppy(n)});
      killed.push_back({kSuccess, "\r"});
    }
    const KillPoint point = PickKillPoint(killed.size(), rng);
    SCOPED_TRACE(Announced(seed, "plan " + std::to_string(plan) + ", stop at floppy " + std::to_string(stopAt) + ", " +
                                     Described(point)));
    std::string killedRun;
    {
      auto run = Installer(plan == 2 ? dest : floppy1);
      DriveTo(*run, killed, point);
      if (HasFatalFailure()) return;
      killedRun = KillAt(*run, point);
    }
    SCOPED_TRACE(LeftIn(dest));
    SCOPED_TRACE(killedRun);
    const bool wholeBefore = ReadHostFile(target) == source;
    const bool recordBefore = fs::exists(dest + "/crash.crh");
    bool succeeded = false;
    if (Finish(succeeded) != 0) return;
    // Only a whole file without a record (killed on the success screen, or after it) is kept
    // at the question about a file of the same size; a record beside a whole file (killed while
    // it was being checked) sends the run to the check and the success screen.
    EXPECT_TRUE(succeeded || (wholeBefore && !recordBefore)) << "the installation ended without its success screen";
    EXPECT_TRUE(ReadHostFile(target) == source) << (wholeBefore ? "a whole file was lost" : "the rebuilt file differs");
    EXPECT_FALSE(fs::exists(dest + "/crash.crh")) << "a record stayed beside the finished file";
    if (HasFailure()) return;
  }
  EXPECT_TRUE(ReadHostFile(sandbox.data + "/big.bin") == source);
  EXPECT_EQ(ChangesOutside(ListingChanges(floppies, ListTree(sandbox.box)), {"in-drive"}), "") << "a floppy was written";
}

}  // namespace
}  // namespace e2e
