// Real 1.44 MB FAT12 floppies: images made by mkfs.fat and loop-mounted one at a time as drive
// A:, so that the free space the splitter fills is what FAT itself counts, and the images it
// leaves must pass the system's own file system check. They need mount(8), loop devices and
// the kernel's vfat, so root.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <sys/statvfs.h>
#include <unistd.h>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

constexpr int kImages = 3;
// install.exe + this + the script need three floppies, the last one only partly filled.
constexpr std::size_t kSourceSize = 3000000;

// A tool in PATH or in the system folders a root shell would search ("" when there is none).
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

bool KernelHasVfat() { return Holds(ReadHostFile("/proc/filesystems"), "\tvfat\n"); }

// Free bytes and cluster size of the file system mounted at `folder`, as FAT counts them.
struct FreeSpace {
  std::int64_t bytes = -1;
  std::int64_t cluster = 0;
};
FreeSpace FreeOn(const std::string& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return {};
  return {static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize),
          static_cast<std::int64_t>(st.f_bsize)};
}

class FatImages {
 public:
  FatImages(Sandbox& sandbox, std::string driveA) : sandbox_(sandbox), a_(std::move(driveA)) {
    fs::create_directories(a_);
  }

  std::string Image(int n) const { return sandbox_.scratch + "/floppy" + std::to_string(n) + ".img"; }

  bool Make(const std::string& mkfs) {
    for (int n = 1; n <= kImages; ++n) {
      if (RunCommand({mkfs, "-C", Image(n), "1440"}).status != 0) return false;
    }
    return true;
  }

  // Takes out whichever image is in and puts image `n` in the drive.
  bool Insert(int n) {
    TakeOut();
    in_ = sandbox_.Mount({"-t", "vfat", "-o", "loop"}, Image(n), a_);
    return in_;
  }

  void TakeOut() {
    if (in_) sandbox_.Unmount(a_);
    in_ = false;
  }

  // Whether every loop device has let go of its image, so that what is checked next is the
  // image as written.
  bool AllDetached(const std::string& losetup) const {
    return PollUntil([&] {
      for (int n = 1; n <= kImages; ++n) {
        if (!RunCommand({losetup, "-j", Image(n)}).output.empty()) return false;
      }
      return true;
    });
  }

 private:
  Sandbox& sandbox_;
  std::string a_;
  bool in_ = false;
};

TEST(FatFloppy, FileCutOntoThreeFatImagesFillsThemPassesTheirCheckAndInstallsBack) {
  const std::string mkfs = FindTool("mkfs.fat"), fsck = FindTool("fsck.fat"), losetup = FindTool("losetup");
  if (mkfs.empty() || fsck.empty()) GTEST_SKIP() << "mkfs.fat or fsck.fat is missing (package dosfstools)";
  if (losetup.empty()) GTEST_SKIP() << "losetup is missing: FAT images cannot be loop-mounted";
  Sandbox sandbox;
  const std::string a = sandbox.At("a");
  FatImages images(sandbox, a);
  ASSERT_TRUE(images.Make(mkfs));
  if (!images.Insert(1)) {
    GTEST_SKIP() << (KernelHasVfat() ? "loop-mounting a FAT image is not permitted here (needs root and loop devices)"
                                     : "this kernel has no vfat file system: FAT images cannot be mounted here");
  }
  const FreeSpace empty = FreeOn(a);
  ASSERT_EQ(empty.bytes, 1457664) << "an empty 1.44 MB FAT12 floppy";
  ASSERT_EQ(empty.cluster, 512);

  const std::string source = PatternBytes(kSourceSize, 11);
  const std::string sourcePath = sandbox.data + "/big.bin";
  WriteHostFile(sourcePath, source);
  const std::string installer = ReadHostFile(sandbox.installer);
  const std::vector<std::string> environment = sandbox.Environment({"TRONSEK_DRIVE_A=" + a});

  std::string slices, failure;
  {
    ProgramRun run(TRONSEK_BIN, {sourcePath}, sandbox.tools, environment, sandbox.scratch);
    ASSERT_TRUE(Drive(run, SplitterToFirstFloppy(), failure)) << failure;
    for (int n = 1; n <= kImages; ++n) {
      const bool last = n == kImages;
      // At the prompt for the next floppy (or once the run ended) this one is complete.
      if (last) EXPECT_EQ(run.Wait(), 0) << run.Output();
      else ASSERT_TRUE(run.WaitForScreen("Veuillez insérer la disquette n°" + std::to_string(n + 1))) << run.LastScreen();
      const std::string sliceName = "big.00" + std::to_string(n - 1);
      const std::string slice = ReadHostFile(a + "/" + sliceName);
      slices += slice;
      Listing expected = {{sliceName, "f " + std::to_string(slice.size())}};
      if (n == 1) {
        expected["install.tdx"] = "f 87";
        expected["install.exe"] = "f " + std::to_string(installer.size());
        EXPECT_TRUE(ReadHostFile(a + "/install.exe") == installer) << "install.exe on the first floppy differs";
      }
      EXPECT_EQ(ListTree(a), expected) << "floppy " << n;
      if (last) break;
      const FreeSpace left = FreeOn(a);
      EXPECT_GE(left.bytes, 0);
      EXPECT_LT(left.bytes, left.cluster) << "floppy " << n << " was not filled to its last free cluster";
      ASSERT_TRUE(images.Insert(n + 1));
      run.Type("\r");
    }
  }
  EXPECT_TRUE(slices == source) << "the slices do not make the file (" << slices.size() << " bytes)";
  images.TakeOut();
  ASSERT_TRUE(images.AllDetached(losetup));
  for (int n = 1; n <= kImages; ++n) {
    CommandResult check = RunCommand({fsck, "-n", images.Image(n)});
    EXPECT_EQ(check.status, 0) << "floppy " << n << ":\n" << check.output;
    if (n < kImages) {
      EXPECT_TRUE(Holds(check.output, "2847/2847 clusters")) << "floppy " << n << " has free clusters:\n" << check.output;
    }
  }

  // Installed from the images, put in one after the other, into a new folder of C:.
  ASSERT_TRUE(images.Insert(1));
  ProgramRun run(a + "/install.exe", {}, a, environment, sandbox.scratch);
  ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "C:\\neuf\\jeux\\\r"}}, failure)) << failure;
  for (int n = 2; n <= kImages; ++n) {
    ASSERT_TRUE(run.WaitForScreen("Insérez le disquette numéro " + std::to_string(n))) << run.LastScreen();
    ASSERT_TRUE(images.Insert(n));
    run.Type("\r");
  }
  ASSERT_TRUE(Drive(run, {{"--- Enfoncez une touche pour quitter ---", "\r"}}, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/neuf/jeux/big.bin") == source) << "the rebuilt file differs";
}

}  // namespace
}  // namespace e2e
