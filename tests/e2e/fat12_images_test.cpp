// FAT12 images as drive A: for the real programs, checked by tools nobody here wrote: fsck.fat
// (dosfstools), mdir and mtype (mtools), and DOSBox, which mounts them as a DOS PC would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

constexpr std::size_t kFloppy = 1457664;

std::string Sbin(const std::string& tool) { return ::access(("/usr/sbin/" + tool).c_str(), X_OK) == 0 ? "/usr/sbin/" + tool : tool; }

CommandResult Mtools(const std::string& tool, const std::string& image, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"env", "MTOOLSRC=/dev/null", "MTOOLS_SKIP_CHECK=1", tool, "-i", image};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunCommand(argv);
}

bool HaveTools() {
  return RunCommand({"sh", "-c", "command -v mdir && command -v mtype && command -v mformat && test -x " + Sbin("fsck.fat")}).status == 0;
}
#define SKIP_UNLESS_FAT_TOOLS() \
  if (!HaveTools()) GTEST_SKIP() << "mtools or dosfstools missing (scripts/setup-deps installs them)"

std::string Image(const Sandbox& sandbox, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/disk%03d.img", n);
  return sandbox.box + name;
}

// The splitter cuts `source` onto a new box of images, F12 at each prompt.
bool CutOntoImages(Sandbox& sandbox, const std::string& source, std::size_t floppies, std::string& failure) {
  WriteHostFile(sandbox.data + "/big.bin", source);
  ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, sandbox.Environment({"TRONSEK_FLOPPIES_FORMAT=img"}),
                 sandbox.scratch);
  std::vector<Step> steps = SplitterToFirstFloppy();
  for (std::size_t n = 2; n <= floppies; ++n) steps.push_back({"Veuillez insérer la disquette n°" + std::to_string(n), std::string(kF12) + "\r"});
  if (!Drive(run, steps, failure)) return false;
  if (int code = run.Wait(); code != 0) {
    failure = "the splitter ended with " + std::to_string(code) + ":\n" + run.Output();
    return false;
  }
  return true;
}

struct RoadCase {
  const char* name;
  std::size_t size;
};

class ImageRoad : public testing::TestWithParam<RoadCase> {};

TEST_P(ImageRoad, CutOntoImagesCheckedByFsckAndMtoolsAndRebuiltByTheInstaller) {
  SKIP_UNLESS_FAT_TOOLS();
  Sandbox sandbox;
  const std::string source = PatternBytes(GetParam().size, 21);
  const std::string installer = ReadHostFile(sandbox.installer);
  const std::size_t floppies = (installer.size() + source.size() + 87) / kFloppy + 1;
  std::string failure;
  ASSERT_TRUE(CutOntoImages(sandbox, source, floppies, failure)) << failure;
  EXPECT_FALSE(fs::exists(Image(sandbox, static_cast<int>(floppies) + 1)));
  // Nor is the blank made ahead for it left under its making name.
  for (const auto& entry : fs::directory_iterator(sandbox.box)) EXPECT_NE(entry.path().extension(), ".new") << entry.path();

  std::string joined;
  for (std::size_t n = 1; n <= floppies; ++n) {
    SCOPED_TRACE("floppy " + std::to_string(n));
    const std::string image = Image(sandbox, static_cast<int>(n));
    CommandResult check = RunCommand({Sbin("fsck.fat"), "-n", image});
    EXPECT_EQ(check.status, 0) << check.output;
    if (n < floppies) {
      EXPECT_TRUE(Holds(check.output, "2847/2847 clusters")) << "not filled to its last cluster:\n" << check.output;
    }
    const std::string slice = "BIG.00" + std::to_string(n - 1);
    const std::string bytes = Mtools("mtype", image, {"::" + slice}).output;
    CommandResult listing = Mtools("mdir", image, {"::"});
    EXPECT_TRUE(Holds(listing.output, "BIG      00" + std::to_string(n - 1) + " " + std::string(9 - std::to_string(bytes.size()).size(), ' ') +
                                          std::to_string(bytes.size())))
        << listing.output;
    joined += bytes;
    if (n == 1) {
      EXPECT_TRUE(Holds(listing.output, "INSTALL  TDX        87")) << listing.output;
      EXPECT_TRUE(Holds(listing.output, "INSTALL  EXE   " + std::string(7 - std::to_string(installer.size()).size(), ' ') +
                                            std::to_string(installer.size())))
          << listing.output;
      EXPECT_TRUE(Mtools("mtype", image, {"::INSTALL.EXE"}).output == installer);
    }
  }
  EXPECT_TRUE(joined == source) << "the slices read by mtype do not make the file (" << joined.size() << " bytes)";

  // The installer started on floppy 1 as DOS starts it: A:\ current, the box's floppy 1 put
  // back in the drive, where the cut left the last one.
  ProgramRun run(sandbox.installer, {}, sandbox.scratch, sandbox.Environment({"TRONSEK_IN_DRIVE=1", "TRONSEK_CWD=A:\\"}),
                 sandbox.scratch);
  std::vector<Step> steps = {{"Entrez le répertoire destination", "C:\\neuf\r"}};
  for (std::size_t n = 2; n <= floppies; ++n) steps.push_back({"Insérez le disquette numéro " + std::to_string(n), std::string(kF12) + "\r"});
  steps.push_back({"--- Enfoncez une touche pour quitter ---", "\r"});
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/neuf/big.bin") == source) << "the rebuilt file differs";
  for (std::size_t n = 1; n <= floppies; ++n) {
    CommandResult check = RunCommand({Sbin("fsck.fat"), "-n", Image(sandbox, static_cast<int>(n))});
    EXPECT_EQ(check.status, 0) << "floppy " << n << " after the installer:\n" << check.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImageRoad, testing::Values(RoadCase{"ThreeMillionBytes", 3000000}, RoadCase{"TenMegabytes", 10 * 1024 * 1024}),
                         [](const testing::TestParamInfo<RoadCase>& road) { return std::string(road.param.name); });

// Floppies made by mkfs.fat and mformat, filled by mcopy with a set our splitter cut, in a drive
// named by TRONSEK_DRIVE_A: the installer reads them, the second one put in the drive (the image
// file replaced) while it waits at its prompt.
TEST(ImagesOfOthers, FloppiesMadeByMkfsAndMformatAreReadByTheInstaller) {
  SKIP_UNLESS_FAT_TOOLS();
  Sandbox sandbox;
  const std::string source = PatternBytes(2000000, 5);
  std::string failure;
  ASSERT_TRUE(CutOntoImages(sandbox, source, 2, failure)) << failure;
  const std::string other = sandbox.At("other");
  fs::create_directories(other);
  const std::string made[] = {other + "/mkfs.img", other + "/mformat.img"};
  ASSERT_EQ(RunCommand({Sbin("mkfs.fat"), "-C", made[0], "1440"}).status, 0);
  ASSERT_EQ(RunCommand({"env", "MTOOLSRC=/dev/null", "mformat", "-C", "-f", "1440", "-i", made[1], "::"}).status, 0);
  const std::vector<std::vector<std::string>> files = {{"INSTALL.TDX", "INSTALL.EXE", "BIG.000"}, {"BIG.001"}};
  for (int n = 0; n < 2; ++n) {
    for (const std::string& name : files[n]) {
      std::string host = sandbox.scratch + "/" + name;
      ASSERT_EQ(Mtools("mcopy", Image(sandbox, n + 1), {"::" + name, host}).status, 0) << name;
      ASSERT_EQ(Mtools("mcopy", made[n], {host, "::" + name}).status, 0) << name;
    }
  }
  const std::string drive = sandbox.At("drive.img");
  fs::copy_file(made[0], drive);
  ProgramRun run(sandbox.installer, {}, sandbox.scratch, sandbox.Environment({"TRONSEK_DRIVE_A=" + drive, "TRONSEK_CWD=A:\\"}),
                 sandbox.scratch);
  ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "C:\\autre\r"}}, failure)) << failure;
  ASSERT_TRUE(run.WaitForScreen("Insérez le disquette numéro 2")) << run.LastScreen();
  fs::copy_file(made[1], drive + ".new");
  fs::rename(drive + ".new", drive);
  ASSERT_TRUE(Drive(run, {{"", "\r"}, {"--- Enfoncez une touche pour quitter ---", "\r"}}, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/autre/big.bin") == source) << "the rebuilt file differs";
}

// Floppies made from one blank (the same boot sector) whose slices fill them alike (the same FAT),
// each put in the drive by writing it over the drive's image file in place, as `cp` does: only
// the directory tells floppy 3 from floppy 2, and the installer reads it again after each key.
TEST(ImagesOfOthers, FloppiesSwappedInPlaceFromOneBlankAreToldApartByTheirDirectory) {
  SKIP_UNLESS_FAT_TOOLS();
  Sandbox sandbox;
  const std::string blank = sandbox.scratch + "/blank.img";
  ASSERT_EQ(RunCommand({"env", "MTOOLSRC=/dev/null", "mformat", "-C", "-f", "1440", "-i", blank, "::"}).status, 0);
  for (int n = 1; n <= 4; ++n) fs::copy_file(blank, Image(sandbox, n));
  // Floppies 2 and 3 full, floppy 4 the rest.
  const std::string source = PatternBytes(3 * kFloppy, 6);
  std::string failure;
  ASSERT_TRUE(CutOntoImages(sandbox, source, 4, failure)) << failure;
  const std::string drive = sandbox.At("drive.img");
  fs::copy_file(Image(sandbox, 1), drive);
  ProgramRun run(sandbox.installer, {}, sandbox.scratch, sandbox.Environment({"TRONSEK_DRIVE_A=" + drive, "TRONSEK_CWD=A:\\"}),
                 sandbox.scratch);
  ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "C:\\autre\r"}}, failure)) << failure;
  for (int n = 2; n <= 4; ++n) {
    ASSERT_TRUE(run.WaitForScreen("Insérez le disquette numéro " + std::to_string(n))) << run.LastScreen();
    WriteHostFile(drive, ReadHostFile(Image(sandbox, n)));  // the same file, its bytes replaced
    run.Type("\r");
  }
  ASSERT_TRUE(Drive(run, {{"--- Enfoncez une touche pour quitter ---", "\r"}}, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/autre/big.bin") == source) << "the rebuilt file differs";
}

// DOSBox, started headless, mounts the first image as a DOS PC's floppy drive, lists it and
// copies its files out through its own FAT code.
TEST(ImagesInDosBox, DosBoxMountsOurImageListsAndCopiesIt) {
  SKIP_UNLESS_FAT_TOOLS();
  if (RunCommand({"sh", "-c", "command -v dosbox"}).status != 0) GTEST_SKIP() << "dosbox missing (scripts/setup-deps installs it)";
  Sandbox sandbox;
  const std::string source = PatternBytes(2000000, 8);
  std::string failure;
  ASSERT_TRUE(CutOntoImages(sandbox, source, 2, failure)) << failure;
  const std::string out = sandbox.scratch + "/dosc";
  fs::create_directories(out);
  WriteHostFile(sandbox.scratch + "/dosbox.conf", "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[autoexec]\n");
  CommandResult run = RunCommand({"env", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + sandbox.scratch, "timeout", "120",
                                  "dosbox", "-conf", sandbox.scratch + "/dosbox.conf", "-c", "mount c " + out, "-c",
                                  "imgmount a " + Image(sandbox, 1) + " -t floppy", "-c", "dir a: > c:\\dir.txt", "-c",
                                  "copy a:\\big.000 c:\\big.000", "-c", "copy a:\\install.tdx c:\\install.tdx", "-c", "exit"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string listing = ReadHostFile(out + "/DIR.TXT");
  const std::string slice = Mtools("mtype", Image(sandbox, 1), {"::BIG.000"}).output;
  EXPECT_TRUE(Holds(listing, "INSTALL  TDX")) << listing;
  EXPECT_TRUE(Holds(listing, "INSTALL  EXE")) << listing;
  EXPECT_TRUE(Holds(listing, "BIG      000")) << listing;
  EXPECT_TRUE(Holds(listing, "0 Bytes free")) << listing;  // filled to its last cluster
  EXPECT_FALSE(slice.empty());
  EXPECT_TRUE(ReadHostFile(out + "/BIG.000") == slice) << "DOSBox read another slice";
  EXPECT_TRUE(ReadHostFile(out + "/INSTALL.TDX") == Mtools("mtype", Image(sandbox, 1), {"::INSTALL.TDX"}).output);
  EXPECT_TRUE(source.compare(0, slice.size(), slice) == 0);
}

// A floppy drive is a block device: a loop device over a floppy image stands in for a USB floppy
// drive, written directly without mounting. A device larger than a floppy is refused, even with a
// FAT12 boot sector on it, and nothing is written to it.
TEST(ImagesOnADevice, AFloppyDriveIsWrittenDirectlyAndADiskIsRefusedUntouched) {
  SKIP_UNLESS_FAT_TOOLS();
  Sandbox sandbox;
  const std::string floppy = sandbox.scratch + "/floppy.img", disk = sandbox.scratch + "/disk.img";
  ASSERT_EQ(RunCommand({"env", "MTOOLSRC=/dev/null", "mformat", "-C", "-f", "1440", "-i", floppy, "::"}).status, 0);
  std::string large = ReadHostFile(floppy);
  large.resize(20 * 1024 * 1024);
  WriteHostFile(disk, large);
  CommandResult attached = RunCommand({Sbin("losetup"), "--find", "--show", floppy});
  if (attached.status != 0) GTEST_SKIP() << "loop devices cannot be attached here (root and /dev/loop-control)";
  // Detached however the test ends.
  struct Loop {
    std::string device;
    ~Loop() { RunCommand({Sbin("losetup"), "-d", device}); }
  };
  Loop floppyLoop{attached.output.substr(0, attached.output.find('\n'))};
  CommandResult attachedDisk = RunCommand({Sbin("losetup"), "--find", "--show", disk});
  ASSERT_EQ(attachedDisk.status, 0) << attachedDisk.output;
  Loop diskLoop{attachedDisk.output.substr(0, attachedDisk.output.find('\n'))};
  const std::string& device = floppyLoop.device;
  const std::string& diskDevice = diskLoop.device;
  std::string failure;
  {
    WriteHostFile(sandbox.data + "/big.bin", PatternBytes(1500000, 3));  // two floppies: the run stops at the second
    ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, sandbox.Environment({"TRONSEK_DRIVE_A=" + device}),
                   sandbox.scratch);
    ASSERT_TRUE(Drive(run, SplitterToFirstFloppy(), failure)) << failure;
    EXPECT_TRUE(run.WaitForScreen("Veuillez insérer la disquette n°2")) << run.LastScreen();
    run.Kill(SIGTERM);
    run.Wait();
  }
  {
    ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, sandbox.Environment({"TRONSEK_DRIVE_A=" + diskDevice}),
                   sandbox.scratch);
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_TRUE(Holds(run.Output(), "ce n'est pas une disquette FAT12")) << run.Output();
  }
  CommandResult check = RunCommand({Sbin("fsck.fat"), "-n", floppy});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_TRUE(Holds(Mtools("mdir", floppy, {"::"}).output, "INSTALL  TDX        87"));
  EXPECT_TRUE(ReadHostFile(disk) == large) << "the disk was written";
}

}  // namespace
}  // namespace e2e
