// Real faults of FAT12 images in drive A:: an image on a read-only mount, an image taken away
// in the middle of a slice copy, sparse images on a small tmpfs that fills up. The programs
// prompt and report as on any floppy, nothing is lost, and every image stays clean for fsck.fat.
// Mounting needs root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

// The splitter cutting `source` onto a box of images, killed (SIGKILL injected by strace) at its
// `write`th write to a medium; its exit status.
int KilledAtWrite(const Sandbox& sandbox, const std::string& source, int write) {
  ProgramRun run("/usr/bin/strace", {"-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                            "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(write), TRONSEK_BIN, source},
                 sandbox.tools, sandbox.Environment(ImageBox()), sandbox.scratch);
  run.Type("Essai\r\r\r" + std::string(1, '\0') + kF12 + std::string(1, '\0') + "\r" + std::string(1, '\0'));
  return run.Wait();
}

constexpr char kNoStrace[] = "strace missing (scripts/setup-deps installs it)";
constexpr char kNoPtrace[] = "strace cannot stop a program here (no ptrace)";

// The clusters fsck.fat gives back on an image: those taken in its FAT (as mtools counts free
// space) less those fsck.fat finds in use once it has mended the volume.
int ClustersFsckGivesBack(const std::string& image) {
  const std::string listing = RunCommand({"env", "MTOOLSRC=/dev/null", "MTOOLS_SKIP_CHECK=1", "mdir", "-i", image, "::"}).output;
  const std::size_t line = listing.rfind('\n', listing.find(" bytes free"));
  std::string free;
  for (std::size_t i = line + 1; i < listing.find(" bytes free"); ++i) {
    if (listing[i] >= '0' && listing[i] <= '9') free += listing[i];
  }
  const std::string summary = RunCommand({Fsck(), "-n", image}).output;
  const std::size_t slash = summary.rfind('/');
  const std::size_t used = summary.rfind(' ', slash) + 1;
  if (free.empty() || slash == std::string::npos) return -1;
  const int total = std::stoi(summary.substr(slash + 1)), inUse = std::stoi(summary.substr(used, slash - used));
  return total - std::stoi(free) / 512 - inUse;
}

// The splitter killed while F12's blank image is made, then half-way through the first floppy.
// No image under a floppy's name is ever left unformatted, and the clusters the cut-off write
// left taken are named by the next run of either program, counted as fsck.fat gives them back:
// clusters no entry names (a kill before a new file's entry), and a chain linked past its
// file's size (a kill before a growing file's entry), which the next cut frees with the file.
TEST(ImageFaults, AKilledSplitterLeavesNoHalfMadeImageAndItsLostClustersAreNamed) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << kNoStrace;
  Sandbox sandbox;
  const std::string source = sandbox.data + "/big.bin";
  WriteHostFile(source, PatternBytes(3000000, 12));
  const std::string image = sandbox.box + "/disk001.img";
  // The first write to a medium formats the blank floppy 1.
  if (KilledAtWrite(sandbox, source, 1) != 128 + SIGKILL) GTEST_SKIP() << kNoPtrace;
  EXPECT_FALSE(fs::exists(image)) << "a half-made image took the floppy's name";
  struct Leftover {
    const char* what;
    const char* fsckSays;  // what fsck.fat -n says of the kill point
    bool outlivesTheNextCut;
  };
  for (const Leftover& leftover : {Leftover{"clusters no entry names", "Reclaimed ", true},
                                   Leftover{"a chain longer than its file", "Truncating file to", false}}) {
    SCOPED_TRACE(leftover.what);
    // The first kill point from which fsck.fat says so, with both FATs alike.
    std::string check;
    bool found = false;
    for (int write = 5; write <= 120 && !found; ++write) {
      fs::remove_all(sandbox.box);
      fs::create_directories(sandbox.box);
      fs::remove(sandbox.data + "/big.000");
      fs::remove(sandbox.data + "/install.tdx");
      ASSERT_EQ(KilledAtWrite(sandbox, source, write), 128 + SIGKILL);
      check = RunCommand({Fsck(), "-n", image}).output;
      found = Holds(check, leftover.fsckSays) && !Holds(check, "FATs differ");
    }
    ASSERT_TRUE(found) << "no kill point left " << leftover.what << ":\n" << check;
    const int lost = ClustersFsckGivesBack(image);
    ASSERT_GT(lost, 0) << check;
    auto notice = [&](int count) {
      return "A: « " + image + " » : " + std::to_string(count) +
             " clusters perdus, laissés par une écriture interrompue (fsck.fat -a les libère)\n";
    };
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
      EXPECT_TRUE(Holds(run.Output(), "tronsek: " + notice(lost))) << run.Output();
    }
    const int left = ClustersFsckGivesBack(image);
    EXPECT_EQ(left > 0, leftover.outlivesTheNextCut) << left << " clusters left after the next cut";
    ProgramRun run(sandbox.installer, {}, sandbox.scratch, sandbox.Environment({"TRONSEK_IN_DRIVE=1", "TRONSEK_CWD=A:\\"}),
                   sandbox.scratch);
    ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "\r"}}, failure)) << failure;
    EXPECT_EQ(run.Wait(), 0);
    if (left > 0) {
      EXPECT_TRUE(Holds(run.Output(), ": " + notice(left))) << run.Output();
    } else {
      EXPECT_FALSE(Holds(run.Output(), "clusters perdus")) << run.Output();
    }
  }
}

// A blank whose maker was killed is removed by the next program that opens the box, whether it
// makes a blank or finds floppy 1 there; a file of a process still running, one its maker holds
// locked (from another pid namespace), and anything not named as a blank stay.
TEST(ImageFaults, ABlankLeftByAKilledSplitterIsRemovedByTheNextRunAndNothingElse) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << kNoStrace;
  Sandbox sandbox;
  const std::string source = sandbox.data + "/big.bin";
  WriteHostFile(source, PatternBytes(2000000, 15));
  struct NextRun {
    const char* what;
    bool floppyOneThere;  // false: the splitter makes it as a blank
  };
  for (const NextRun& next : {NextRun{"the splitter, making floppy 1", false}, NextRun{"the installer", true}}) {
    SCOPED_TRACE(next.what);
    fs::remove_all(sandbox.box);
    fs::create_directories(sandbox.box);
    if (KilledAtWrite(sandbox, source, 1) != 128 + SIGKILL) GTEST_SKIP() << kNoPtrace;
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(sandbox.box)) made.push_back(entry.path().filename().string());
    ASSERT_EQ(made.size(), 1u) << "the kill left no half-made blank";
    const std::string killed = made.front();
    ASSERT_TRUE(killed.starts_with("disk001.img.") && killed.ends_with(".new")) << killed;
    const std::string gone = killed.substr(12, killed.size() - 12 - 4);  // the killed maker's number
    const std::string alive = std::to_string(::getpid());
    struct Planted {
      std::string name;
      enum { kFile, kLockedFile, kFolder, kLink } kind;
      bool stays;
    };
    const std::vector<Planted> planted = {
        {"disk007.img." + gone + ".new", Planted::kFile, false},
        {"disk002.img." + alive + ".new", Planted::kFile, true},
        {"disk003.img." + gone + ".new", Planted::kLockedFile, true},
        {"disk004.img." + gone + ".old", Planted::kFile, true},
        {"notes." + gone + ".new", Planted::kFile, true},
        {"disk005." + gone + ".new", Planted::kFile, true},
        {"disk006.img." + gone + ".new", Planted::kFolder, true},
        {"disk008.img." + gone + ".new", Planted::kLink, true},
    };
    std::vector<int> locks;
    for (const Planted& p : planted) {
      const std::string path = sandbox.box + "/" + p.name;
      if (p.kind == Planted::kFolder) fs::create_directory(path);
      if (p.kind == Planted::kLink) fs::create_symlink(source, path);
      if (p.kind == Planted::kFile || p.kind == Planted::kLockedFile) WriteHostFile(path, "blank");
      if (p.kind == Planted::kLockedFile) {
        locks.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
      }
    }
    if (next.floppyOneThere) {
      ASSERT_EQ(RunCommand({"env", "MTOOLSRC=/dev/null", "mformat", "-C", "-f", "1440", "-i", sandbox.box + "/disk001.img", "::"}).status, 0);
    }
    std::string failure;
    if (next.floppyOneThere) {
      // Started where there is no script, it ends at once: opening the box is all it does.
      ProgramRun run(sandbox.installer, {}, sandbox.scratch, sandbox.Environment(), sandbox.scratch);
      EXPECT_NE(run.Wait(), -1);
    } else {
      ProgramRun run(TRONSEK_BIN, {source}, sandbox.tools, sandbox.Environment(ImageBox()), sandbox.scratch);
      std::vector<Step> steps = SplitterToFirstFloppy();
      steps.push_back({"Veuillez insérer la disquette n°2", "\x1b"});
      ASSERT_TRUE(Drive(run, steps, failure)) << failure;
      run.Wait();
    }
    for (int fd : locks) ::close(fd);
    EXPECT_FALSE(fs::exists(sandbox.box + "/" + killed));
    for (const Planted& p : planted) EXPECT_EQ(fs::exists(fs::symlink_status(sandbox.box + "/" + p.name)), p.stays) << p.name;
    EXPECT_TRUE(fs::exists(source));
    ExpectClean(sandbox.box + "/disk001.img");
  }
}

}  // namespace
}  // namespace e2e
