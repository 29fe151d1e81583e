// One drive, one program at a time: two programs started together on one floppy drive (a box of
// folders or of images, an image file, a folder as A:) never both go on, whichever starts first.
// A killed holder leaves nothing held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

constexpr char kNamePrompt[] = "Entrez le nom de l'installation";

struct DriveKind {
  const char* what;
  std::string (*prepare)(Sandbox& sandbox, std::vector<std::string>& environment);  // the medium, as named
};

std::string Mkfs() { return ::access("/usr/sbin/mkfs.fat", X_OK) == 0 ? "/usr/sbin/mkfs.fat" : "mkfs.fat"; }

const DriveKind kDriveKinds[] = {
    {"a box of folders", [](Sandbox& sandbox, std::vector<std::string>&) { return sandbox.box; }},
    {"a box of images",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       environment.push_back("TRONSEK_FLOPPIES_FORMAT=img");
       return sandbox.box;
     }},
    {"an image file",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       const std::string image = sandbox.At("floppy.img");
       if (RunCommand({Mkfs(), "-C", image, "1440"}).status != 0) return std::string();
       environment.push_back("TRONSEK_DRIVE_A=" + image);
       return image;
     }},
    {"a folder",
     [](Sandbox& sandbox, std::vector<std::string>& environment) {
       const std::string folder = sandbox.At("floppy");
       fs::create_directories(folder);
       environment.push_back("TRONSEK_DRIVE_A=" + folder);
       return folder;
     }},
};

// Both splitters are started before either is looked at; each either waits at its first question
// or has ended. Exactly one of them must be waiting, whatever order the system ran them in: the
// other one was refused before it wrote anything. The one waiting is then killed, and the next
// round's programs find the drive free.
TEST(SharedDrive, OfTwoProgramsStartedTogetherOnOneDriveOneIsRefusedEveryTime) {
  for (const DriveKind& kind : kDriveKinds) {
    SCOPED_TRACE(kind.what);
    Sandbox sandbox;
    std::vector<std::string> extra;
    const std::string medium = kind.prepare(sandbox, extra);
    if (medium.empty()) continue;  // no mkfs.fat (scripts/setup-deps installs it): no image to share
    WriteHostFile(sandbox.data + "/big.bin", PatternBytes(2 * 1000 * 1000, 1));
    const std::vector<std::string> environment = sandbox.Environment(extra);
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const Listing before = ListTree(sandbox.root);
      std::unique_ptr<ProgramRun> runs[2];
      for (auto& run : runs) run = std::make_unique<ProgramRun>(TRONSEK_BIN, std::vector<std::string>{sandbox.data + "/big.bin"}, sandbox.tools, environment, sandbox.scratch);
      const bool waiting[2] = {runs[0]->WaitForScreen(kNamePrompt), runs[1]->WaitForScreen(kNamePrompt)};
      ASSERT_NE(waiting[0], waiting[1]) << runs[0]->Output() << runs[1]->Output();
      ProgramRun& refused = *runs[waiting[0] ? 1 : 0];
      ProgramRun& holder = *runs[waiting[0] ? 0 : 1];
      EXPECT_EQ(refused.Wait(), 1);
      EXPECT_EQ(refused.Output(), "tronsek: le lecteur A: sert déjà à un autre programme\n");
      // The first run of all makes the box's first floppy; after it, a question asked writes nothing.
      if (round > 0) {
        EXPECT_EQ(ListingChanges(before, ListTree(sandbox.root)), "");
      }
      holder.Kill(SIGKILL);
      EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
    }
  }
  // After a killed holder, a whole cut goes through on that drive.
  Sandbox sandbox;
  const std::string source = PatternBytes(2 * 1000 * 1000, 2);
  {
    WriteHostFile(sandbox.data + "/other.bin", source);
    ProgramRun holder(TRONSEK_BIN, {sandbox.data + "/other.bin"}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
    ASSERT_TRUE(holder.WaitForScreen(kNamePrompt)) << holder.Output();
    holder.Kill(SIGKILL);
    ASSERT_EQ(holder.Wait(), 128 + SIGKILL);
  }
  std::string failure;
  ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  EXPECT_TRUE(ReadHostFile(sandbox.box + "/disk001/big.000") + ReadHostFile(sandbox.box + "/disk002/big.001") == source);
}

}  // namespace
}  // namespace e2e
