// The installer killed with SIGKILL (no clean-up, no backup record) and started again: the file
// it left in the destination is kept or replaced as the program asks, and the file rebuilt in
// the end is the original.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

struct KillCase {
  const char* name;
  const char* typeAhead;         // typed with the destination: a key that a join poll takes
  std::vector<Step> beforeKill;  // the last wait is where it dies
  const char* question;          // what the next run asks about the file left behind
  const char* keepKey;
  const char* replaceKey;
};

class KilledJoin : public testing::TestWithParam<KillCase> {};

const std::string kDestinationLine = "C:\\dest\\\r";

TEST_P(KilledJoin, LeftFileIsKeptOrReplacedAndTheEndResultIsTheOriginal) {
  const KillCase& c = GetParam();
  Sandbox sandbox;
  const std::string source = PatternBytes(3 * 1024 * 1024, 7);
  std::string failure;
  ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  const Listing before = ListTree(sandbox.root);
  const std::string floppy1 = sandbox.box + "/disk001";
  const std::string target = sandbox.driveC + "/dest/big.bin";
  auto installer = [&] { return std::make_unique<ProgramRun>(floppy1 + "/install.exe", std::vector<std::string>{}, floppy1,
                                                             sandbox.Environment(), sandbox.scratch); };

  {
    auto run = installer();
    std::vector<Step> steps = {{"Entrez le répertoire destination", kDestinationLine + c.typeAhead}};
    steps.insert(steps.end(), c.beforeKill.begin(), c.beforeKill.end());
    ASSERT_TRUE(Drive(*run, steps, failure)) << failure;
    run->Kill(SIGKILL);
    ASSERT_EQ(run->Wait(), 128 + SIGKILL);
  }
  const std::string left = ReadHostFile(target);
  ASSERT_FALSE(left.empty());
  EXPECT_TRUE(source.compare(0, left.size(), left) == 0) << "the file left behind is not a beginning of the original";
  EXPECT_FALSE(std::filesystem::exists(sandbox.driveC + "/dest/crash.crh")) << "a killed installer wrote a record";

  {  // Started again and told to keep it: the banner, and the file as it was.
    auto run = installer();
    ASSERT_TRUE(Drive(*run, {{"Entrez le répertoire destination", kDestinationLine}, {c.question, c.keepKey}}, failure))
        << failure;
    EXPECT_TRUE(Holds(run->LastScreen(), "Le fichier 'big.bin' existe déjà dans le répertoire destination."));
    EXPECT_EQ(run->Wait(), 0);
    EXPECT_TRUE(Holds(run->Output(), "Rassemblix v0.5.5")) << run->Output();
    EXPECT_TRUE(ReadHostFile(target) == left) << "a kept file was changed";
  }
  {  // Started again and told to replace it: the whole join, and the original.
    auto run = installer();
    std::vector<Step> steps = {{"Entrez le répertoire destination", kDestinationLine}, {c.question, c.replaceKey}};
    auto join = JoinFloppiesTwoAndThree();
    steps.insert(steps.end(), join.begin(), join.end());
    ASSERT_TRUE(Drive(*run, steps, failure)) << failure;
    EXPECT_EQ(run->Wait(), 0);
    EXPECT_TRUE(Holds(run->Output(), "Rassemblix v0.5.5")) << run->Output();
  }
  EXPECT_TRUE(ReadHostFile(target) == source) << "the rebuilt file differs from the original";
  EXPECT_TRUE(ReadHostFile(sandbox.data + "/big.bin") == source);
  // The floppies are only read; only the box's note of the floppy in the drive changes.
  EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"c/dest", "box/in-drive"}), "");
}

constexpr char kOtherSize[] = "Il se peut qu'il provienne d'une installation échouée car sa taille est";
constexpr char kSameSize[] = "Sa taille est identique à celle du fichier devant être installé. Enfoncez une";

INSTANTIATE_TEST_SUITE_P(
    Killed, KilledJoin,
    testing::Values(
        // In the middle of the first slice: Escape opens the quit confirmation between blocks.
        KillCase{"InsideASlice", "\x1b", {{"Voulez-vous vraiment quitter ?", ""}}, kOtherSize, "\x1b", "\r"},
        // Between two floppies, with two slices joined.
        KillCase{"BetweenFloppies", "", {{"Insérez le disquette numéro 2", std::string(kF12) + "\r"}, {"Insérez le disquette numéro 3", ""}},
                 kOtherSize, "\x1b", "x"},
        // On the success screen: the file is complete; only R replaces it.
        KillCase{"AfterTheLastSlice", "",
                 {{"Insérez le disquette numéro 2", std::string(kF12) + "\r"},
                  {"Insérez le disquette numéro 3", std::string(kF12) + "\r"},
                  {"--- Enfoncez une touche pour quitter ---", ""}},
                 kSameSize, "\r", "R"}),
    [](const testing::TestParamInfo<KillCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
