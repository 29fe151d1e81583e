// Real faults of FAT12 images in drive A:: an image on a read-only mount, an image taken away
// in the middle of a slice copy, sparse images on a small tmpfs that fills up. The programs
// prompt and report as on any floppy, nothing is lost, and every image stays clean for fsck.fat.
// Mounting needs root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

constexpr char kNoMount[] = "mounting is not permitted here (these faults need root)";
constexpr char kWriteRetry[] = "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.";

std::string Fsck() { return ::access("/usr/sbin/fsck.fat", X_OK) == 0 ? "/usr/sbin/fsck.fat" : "fsck.fat"; }

std::string Slice(const std::string& image, const std::string& name) {
  return RunCommand({"env", "MTOOLSRC=/dev/null", "MTOOLS_SKIP_CHECK=1", "mtype", "-i", image, "::" + name}).output;
}

void ExpectClean(const std::string& image) {
  CommandResult check = RunCommand({Fsck(), "-n", image});
  EXPECT_EQ(check.status, 0) << image << ":\n" << check.output;
}

std::vector<std::string> ImageBox() { return {"TRONSEK_FLOPPIES_FORMAT=img"}; }

TEST(ImageFaults, ReadOnlyImagesInstallAndRefuseTheSplitterUntouched) {
  Sandbox sandbox;
  const std::string source = PatternBytes(2000000, 12);
  WriteHostFile(sandbox.data + "/big.bin", source);
  std::string failure;
  {
    ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, sandbox.Environment(ImageBox()), sandbox.scratch);
    std::vector<Step> steps = SplitterToFirstFloppy();
    steps.push_back({"Veuillez insérer la disquette n°2", std::string(kF12) + "\r"});
    ASSERT_TRUE(Drive(run, steps, failure)) << failure;
    ASSERT_EQ(run.Wait(), 0) << run.Output();
  }
  fs::remove(sandbox.box + "/in-drive");
  const std::string ro = sandbox.At("ro");
  fs::create_directories(ro);
  if (!sandbox.BindReadOnly(sandbox.box, ro)) GTEST_SKIP() << kNoMount;
  const std::string first = ReadHostFile(sandbox.box + "/disk001.img"), second = ReadHostFile(sandbox.box + "/disk002.img");

  {  // The installer reads the read-only images, a write-protected floppy each.
    std::vector<std::string> environment = sandbox.Environment({"TRONSEK_CWD=A:\\"});
    for (std::string& variable : environment) {
      if (variable.rfind("TRONSEK_FLOPPIES=", 0) == 0) variable = "TRONSEK_FLOPPIES=" + ro;
    }
    ProgramRun run(sandbox.installer, {}, sandbox.scratch, environment, sandbox.scratch);
    ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "C:\\dest\r"}, {"Insérez le disquette numéro 2", std::string(kF12) + "\r"},
                            {"--- Enfoncez une touche pour quitter ---", "\r"}},
                      failure))
        << failure;
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/dest/big.bin") == source) << "the rebuilt file differs";
  }
  {  // The splitter onto a read-only image: a write-protected floppy, as DOS reports one (its
     // critical error 0 is 150); its first write is refused, nothing is changed.
    ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, sandbox.Environment({"TRONSEK_DRIVE_A=" + ro + "/disk002.img"}),
                   sandbox.scratch);
    ASSERT_TRUE(Drive(run, SplitterToFirstFloppy(), failure)) << failure;
    EXPECT_EQ(run.Wait(), 150) << run.Output();
    EXPECT_TRUE(Holds(run.Output(), "└> Fichier déjà ouvert (par une application Windows ?).")) << run.Output();
  }
  EXPECT_TRUE(ReadHostFile(sandbox.box + "/disk001.img") == first);
  EXPECT_TRUE(ReadHostFile(sandbox.box + "/disk002.img") == second);
  ExpectClean(sandbox.box + "/disk001.img");
  ExpectClean(sandbox.box + "/disk002.img");
}

TEST(ImageFaults, AnImageTakenAwayDuringACopyIsNotReadyAndPutBackGivesAWholeSlice) {
  Sandbox sandbox;
  const std::string source = PatternBytes(2000000, 13);
  WriteHostFile(sandbox.data + "/big.bin", source);
  ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, sandbox.Environment(ImageBox()), sandbox.scratch);
  std::vector<Step> steps = SplitterToFirstFloppy();
  // F12, Enter and a key in one go: the copy's poll takes the last one after a block.
  steps.push_back({"Veuillez insérer la disquette n°2", std::string(kF12) + "\rx"});
  steps.push_back({"Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation.", ""});
  std::string failure;
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  const std::string image = sandbox.box + "/disk002.img", away = sandbox.scratch + "/disk002.img";
  fs::rename(image, away);
  ASSERT_TRUE(Drive(run, {{"", "n"}, {kWriteRetry, ""}}, failure)) << "writing onto an image taken away went on:\n" << failure;
  EXPECT_TRUE(Holds(run.LastScreen(), "non prête") || Holds(run.LastScreen(), "Erreur d'écriture")) << run.LastScreen();
  fs::rename(away, image);
  run.Type("\r");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Holds(run.Output(), "Crée le fichier 'big.001' : terminé")) << run.Output();
  const std::string first = sandbox.box + "/disk001.img";
  EXPECT_TRUE(Slice(first, "BIG.000") + Slice(image, "BIG.001") == source) << "the slices do not make the file";
  ExpectClean(first);
  ExpectClean(image);
}

TEST(ImageFaults, SparseImagesOnAFullTmpfsFailTheWriteAndGoOnOnceThereIsRoom) {
  Sandbox sandbox;
  const std::string box = sandbox.At("small");
  fs::create_directories(box);
  if (!sandbox.Mount({"-t", "tmpfs", "-o", "size=1200k"}, "tmpfs", box)) GTEST_SKIP() << kNoMount;
  const std::string source = PatternBytes(2000000, 14);
  WriteHostFile(sandbox.data + "/big.bin", source);
  std::vector<std::string> environment = sandbox.Environment(ImageBox());
  for (std::string& variable : environment) {
    if (variable.rfind("TRONSEK_FLOPPIES=", 0) == 0) variable = "TRONSEK_FLOPPIES=" + box;
  }
  ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, environment, sandbox.scratch);
  std::vector<Step> steps = SplitterToFirstFloppy();
  steps.push_back({kWriteRetry, ""});  // the host disk under the image is full before the floppy is
  std::string failure;
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  ASSERT_EQ(RunCommand({"mount", "-o", "remount,size=4m", box}).status, 0);
  ASSERT_TRUE(Drive(run, {{"", "\r"}, {"Veuillez insérer la disquette n°2", std::string(kF12) + "\r"}}, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Slice(box + "/disk001.img", "BIG.000") + Slice(box + "/disk002.img", "BIG.001") == source)
      << "the slices do not make the file";
  ExpectClean(box + "/disk001.img");
  ExpectClean(box + "/disk002.img");
}

// The splitter killed (SIGKILL injected by strace at a write to the medium) while F12's blank
// image is made, then half-way through the first floppy. No image under a floppy's name is ever
// left unformatted, and the clusters the cut-off write left taken are named by the next run of
// either program, counted as fsck.fat counts them.
TEST(ImageFaults, AKilledSplitterLeavesNoHalfMadeImageAndItsLostClustersAreNamed) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace missing (scripts/setup-deps installs it)";
  Sandbox sandbox;
  const std::string source = sandbox.data + "/big.bin";
  WriteHostFile(source, PatternBytes(3000000, 12));
  const std::string image = sandbox.box + "/disk001.img";
  auto killedAtWrite = [&](int write) {
    ProgramRun run("/usr/bin/strace", {"-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                              "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(write), TRONSEK_BIN, source},
                   sandbox.tools, sandbox.Environment(ImageBox()), sandbox.scratch);
    run.Type("Essai\r\r\r" + std::string(1, '\0') + kF12 + std::string(1, '\0') + "\r" + std::string(1, '\0'));
    return run.Wait();
  };
  // The first write to a medium formats the blank floppy 1.
  if (killedAtWrite(1) != 128 + SIGKILL) GTEST_SKIP() << "strace cannot stop a program here (no ptrace)";
  EXPECT_FALSE(fs::exists(image)) << "a half-made image took the floppy's name";
  // A later write that falls inside a new file's data, before its entry names its clusters: the
  // first kill point from which fsck.fat finds clusters no entry names.
  CommandResult check;
  const std::string reclaimed = "Reclaimed ";
  std::size_t at = std::string::npos;
  for (int write = 5; write <= 80 && at == std::string::npos; ++write) {
    fs::remove_all(sandbox.box);
    fs::create_directories(sandbox.box);
    fs::remove(sandbox.data + "/big.000");
    fs::remove(sandbox.data + "/install.tdx");
    ASSERT_EQ(killedAtWrite(write), 128 + SIGKILL);
    check = RunCommand({Fsck(), "-n", image});
    at = check.output.find(reclaimed);
  }
  ASSERT_NE(at, std::string::npos) << "no kill point left lost clusters:\n" << check.output;
  const std::string count = check.output.substr(at + reclaimed.size(), check.output.find(' ', at + reclaimed.size()) - at - reclaimed.size());
  const std::string notice = "A: « " + image + " » : " + count + " clusters perdus, laissés par une écriture interrompue (fsck.fat -a les libère)\n";
  // The leftovers beside the file to cut are named by the next cut; the user removes them.
  fs::remove(sandbox.data + "/big.000");
  fs::remove(sandbox.data + "/install.tdx");
  std::string failure;
  {
    ProgramRun run(TRONSEK_BIN, {source}, sandbox.tools, sandbox.Environment(ImageBox()), sandbox.scratch);
    std::vector<Step> steps = SplitterToFirstFloppy();
    steps.push_back({"Veuillez insérer la disquette n°2", "\x1b"});
    ASSERT_TRUE(Drive(run, steps, failure)) << failure;
    run.Wait();
    EXPECT_TRUE(Holds(run.Output(), "tronsek: " + notice)) << run.Output();
  }
  ProgramRun run(sandbox.installer, {}, sandbox.scratch, sandbox.Environment({"TRONSEK_IN_DRIVE=1", "TRONSEK_CWD=A:\\"}),
                 sandbox.scratch);
  ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "\r"}}, failure)) << failure;
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_TRUE(Holds(run.Output(), ": " + notice)) << run.Output();
}

}  // namespace
}  // namespace e2e
