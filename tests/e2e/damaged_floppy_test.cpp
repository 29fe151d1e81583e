// A set cut by the real splitter with one byte of floppy 2 flipped: the real installer names that
// floppy, takes a good copy of it, and ends with a file identical to the original and a success
// screen that says it was checked.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

TEST(DamagedFloppy, IsNamedAndAGoodCopyMakesTheFileIdentical) {
  Sandbox sandbox;
  const std::string source = PatternBytes(3 * 1024 * 1024, 11);
  std::string failure;
  ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  ASSERT_TRUE(std::filesystem::exists(sandbox.box + "/disk003/big.SUM"));
  const std::string slice = sandbox.box + "/disk002/big.001";
  std::string bytes = ReadHostFile(slice);
  std::filesystem::create_directories(sandbox.box + "/disk004");
  WriteHostFile(sandbox.box + "/disk004/big.001", bytes);  // the good copy, the next floppy of the box
  bytes[bytes.size() / 3] ^= 0x01;
  WriteHostFile(slice, bytes);

  const std::string floppy1 = sandbox.box + "/disk001";
  ProgramRun run(floppy1 + "/install.exe", {}, floppy1, sandbox.Environment(), sandbox.scratch);
  std::vector<Step> steps = {{"Entrez le répertoire destination", "C:\\dest\\\r"},
                             {"Insérez le disquette numéro 2", std::string(kF12) + "\r"},
                             {"Insérez le disquette numéro 3", std::string(kF12) + "\r"},
                             {"La disquette n°2 est endommagée.", std::string(kF12) + "\r"},
                             {"Fichier contrôlé : identique à l'original.", "\r"}};
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_TRUE(Holds(run.Output(), "Installation réussie")) << run.Output();
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/dest/big.bin") == source) << "the rebuilt file differs from the original";
}

// A file of the same name and size cut again onto the same floppies: the first cut's sums took the
// last cluster the second cut's last slice now needs. The second cut leaves no sums, and none of
// the first cut's either: the installer would judge the second set by them.
TEST(DamagedFloppy, ACutWithoutRoomForItsSumsLeavesNoEarlierCutsSums) {
  Sandbox sandbox;
  const std::size_t installer = (FileSize(sandbox.installer) + 511) / 512 * 512;
  const std::size_t size = (1457664 - 512 - installer) + (1457664 - 512);
  std::string failure;
  ASSERT_TRUE(CutOntoBox(sandbox, PatternBytes(size, 31), failure)) << failure;
  const std::string sums = sandbox.box + "/disk002/big.SUM";
  ASSERT_TRUE(std::filesystem::exists(sums));
  // The same floppies again, from the first one.
  const std::string earlierSums = ReadHostFile(sums);
  std::filesystem::remove_all(sandbox.box);
  std::filesystem::create_directories(sandbox.box + "/disk002");
  WriteHostFile(sums, earlierSums);

  const std::string source = PatternBytes(size, 32);
  ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  EXPECT_FALSE(std::filesystem::exists(sums));
  EXPECT_EQ(FileSize(sandbox.box + "/disk002/big.001"), 1457664u - 512u);

  const std::string floppy1 = sandbox.box + "/disk001";
  ProgramRun run(floppy1 + "/install.exe", {}, floppy1, sandbox.Environment(), sandbox.scratch);
  std::vector<Step> steps = {{"Entrez le répertoire destination", "C:\\dest\\\r"},
                             {"Insérez le disquette numéro 2", std::string(kF12) + "\r"},
                             {"--- Enfoncez une touche pour quitter ---", "\r"}};
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_FALSE(Holds(run.Output(), "endommagée")) << run.Output();
  EXPECT_FALSE(Holds(run.Output(), "Contrôle")) << run.Output();
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/dest/big.bin") == source) << "the rebuilt file differs from the original";
}

}  // namespace
}  // namespace e2e
