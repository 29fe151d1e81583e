// A destination that fills up during the join (a file size limit, a small disk) or whose file
// system dies under it: the write fails at its retry prompt, and every answer to the resume
// question then ends in order. N and Escape delete what was joined; O keeps a record that names
// only bytes on the disk, and a later run with room resumes it into the original file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kDestinationLine = "C:\\dest\\\r";
const char kNoMount[] = "mount(8) is not permitted here";
// Less than the rebuilt file (9 MiB less 1000 bytes), more than its last whole piece.
constexpr char kQuotaLimit[] = "9100k";

enum class Medium { kSizeLimit, kSmallDisk, kDeadDisk, kQuota };

struct FullCase {
  const char* name;
  Medium medium;
  const char* answer;  // at the resume question
};

void PrintTo(const FullCase& c, std::ostream* out) { *out << c.name; }

class FullDestination : public testing::TestWithParam<FullCase> {
 protected:
  Sandbox sandbox;
  std::string source = PatternBytes(3 * 1024 * 1024, 21);
  std::string floppy1 = sandbox.box + "/disk001";
  std::string dest = sandbox.driveC + "/dest";

  // The installer from floppy 1, limited to files of `limit` bytes when it is not 0.
  std::unique_ptr<ProgramRun> Installer(std::size_t limit) {
    std::vector<std::string> arguments;
    std::string binary = floppy1 + "/install.exe";
    if (limit != 0) {
      arguments = {"--fsize=" + std::to_string(limit), binary};
      binary = "/usr/bin/prlimit";
    }
    return std::make_unique<ProgramRun>(binary, arguments, floppy1, sandbox.Environment(), sandbox.scratch);
  }
};

// The ext4 volume at `folder` stops as a failing disk does: every later change fails with EIO.
bool ShutDown(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  std::uint32_t flags = 2;  // EXT4_GOING_FLAGS_NOLOGFLUSH
  const bool done = ::ioctl(fd, _IOR('X', 125, std::uint32_t), &flags) == 0;
  ::close(fd);
  return done;
}

TEST_P(FullDestination, EveryAnswerToTheResumeQuestionEndsInOrder) {
  const FullCase& c = GetParam();
  // A long file (its room is taken ahead past 8 MiB), whose tail is short of a piece at the end.
  if (c.medium == Medium::kQuota) source = PatternBytes(9 * 1024 * 1024 - 1000, 22);
  std::string failure;
  ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  fs::create_directories(dest);
  std::size_t limit = 0;
  switch (c.medium) {
    case Medium::kSizeLimit:
      limit = 2000000;
      break;
    case Medium::kSmallDisk:
      if (!sandbox.Mount({"-t", "tmpfs", "-o", "size=2m"}, "tmpfs", dest)) GTEST_SKIP() << kNoMount;
      break;
    case Medium::kQuota: {
      // A quota that statvfs does not show (a btrfs quota group: the disk itself has room), that
      // ends in the bytes of floppy 1 that a commit, not a write, would push out.
      const std::string image = sandbox.scratch + "/btrfs.img";
      if (RunCommand({"truncate", "-s", "160M", image}).status != 0 || RunCommand({"mkfs.btrfs", "-q", "-f", image}).status != 0) {
        GTEST_SKIP() << "no mkfs.btrfs (scripts/setup-deps installs it)";
      }
      if (!sandbox.Mount({"-t", "btrfs", "-o", "loop"}, image, dest)) GTEST_SKIP() << kNoMount;
      ASSERT_EQ(RunCommand({"btrfs", "quota", "enable", dest}).status, 0);
      ASSERT_EQ(RunCommand({"btrfs", "qgroup", "limit", kQuotaLimit, dest}).status, 0);
      break;
    }
    case Medium::kDeadDisk: {
      const std::string image = sandbox.scratch + "/ext4.img";
      if (RunCommand({"truncate", "-s", "16M", image}).status != 0 ||
          RunCommand({"mkfs.ext4", "-q", "-F", image}).status != 0) {
        GTEST_SKIP() << "no mkfs.ext4";
      }
      if (!sandbox.Mount({"-t", "ext4", "-o", "loop"}, image, dest)) GTEST_SKIP() << kNoMount;
      break;
    }
  }
  const bool dead = c.medium == Medium::kDeadDisk;
  const bool keep = std::string(c.answer) == "O";
  {
    auto run = Installer(limit);
    std::vector<Step> steps = {{"Entrez le répertoire destination", kDestinationLine}};
    if (dead) {
      // Floppy 1 joined, the disk dies while the program waits for floppy 2.
      ASSERT_TRUE(Drive(*run, {steps[0], {"Insérez le disquette numéro 2", ""}}, failure)) << failure;
      ASSERT_TRUE(ShutDown(dest));
      steps = {{"", std::string(kF12) + "\r"}};
    } else {
      steps.push_back({"Insérez le disquette numéro 2", std::string(kF12) + "\r"});
      for (int floppy = 3; c.medium == Medium::kQuota && floppy <= 7; ++floppy) {
        steps.push_back({"Insérez le disquette numéro " + std::to_string(floppy), std::string(kF12) + "\r"});
      }
    }
    steps.push_back({"Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.", "\x1b"});
    steps.push_back({"Voulez-vous reprendre l'installation plus tard (O/N) ?", c.answer});
    ASSERT_TRUE(Drive(*run, steps, failure)) << failure;
    // The write refused by the quota took it to its last byte: no room is left for the record.
    const bool noRoom = dead || c.medium == Medium::kQuota;
    if (keep && !noRoom) {
      // The installer's copy comes from floppy 1; a disk still full may have no room for it.
      ASSERT_TRUE(Drive(*run, {{"Insérez le disquette numéro 1", std::string(kF11) + "\r"}}, failure)) << failure;
      if (run->WaitForAnyScreen({"Erreur d'écriture. Enfoncez"}) == 0) run->Type("\x1b");
    }
    const int code = run->Wait();
    const std::string output = run->Output() + run->LastScreen();
    EXPECT_FALSE(Holds(output, "Runtime error")) << output;
    if (dead || (keep && noRoom)) {
      // Nothing can be found, deleted or recorded on a dead disk: N finds no file to delete, O
      // names the failure of the record, and the run ends. On a full quota O names it too: the
      // commit of the file before it, or the record itself (btrfs may still count the file's
      // last extents against the quota when they go out).
      EXPECT_EQ(code, keep ? 1 : 0) << output;
      if (keep) {
        EXPECT_TRUE(Holds(output, dead ? "Erreur lors de création de la sauvegarde d'installation (fichier 'big.bin') :"
                                       : "Erreur lors de création de la sauvegarde d'installation (fichier '"))
            << output;
        EXPECT_TRUE(Holds(output, dead ? "└> Erreur d'écriture (support physique endomagé)" : "└> Erreur inconnue (=39)")) << output;
      }
      EXPECT_FALSE(fs::exists(dest + "/crash.crh")) << output;
      return;
    }
    EXPECT_EQ(code, 0) << output;
    if (!keep) {
      EXPECT_TRUE(Holds(output, "Efface le fichier copié partiellement : supprimé")) << output;
      EXPECT_TRUE(fs::is_empty(dest)) << "N leaves nothing";
      return;
    }
    EXPECT_TRUE(Holds(output, "Crée le fichier de sauvegarde de l'installation : OK")) << output;
    ASSERT_TRUE(fs::exists(dest + "/crash.crh")) << output;
    const std::string joined = ReadHostFile(dest + "/big.bin");
    EXPECT_GT(joined.size(), 1000000u);
    EXPECT_TRUE(source.compare(0, joined.size(), joined) == 0) << "the kept file is not a beginning of the original";
  }
  // With room again, the record takes the join on from where it stopped, into the original.
  if (c.medium == Medium::kSmallDisk) {
    ASSERT_EQ(RunCommand({"mount", "-o", "remount,size=8m", dest}).status, 0);
  }
  if (c.medium == Medium::kQuota) {
    ASSERT_EQ(RunCommand({"btrfs", "qgroup", "limit", "none", dest}).status, 0);
  }
  auto again = Installer(0);
  ASSERT_TRUE(Drive(*again, {{"Entrez le répertoire destination", kDestinationLine},
                             {"Insérez le disquette numéro 2", std::string(kF12) + "\r"},
                             {"Insérez le disquette numéro 3", std::string(kF12) + "\r"},
                             {"--- Enfoncez une touche pour quitter ---", "\r"}},
                    failure))
      << failure;
  EXPECT_EQ(again->Wait(), 0) << again->Output();
  EXPECT_TRUE(Holds(again->Output(), "Fichier contrôlé : identique à l'original.")) << again->Output();
  EXPECT_TRUE(ReadHostFile(dest + "/big.bin") == source);
  EXPECT_FALSE(fs::exists(dest + "/crash.crh"));
}

INSTANTIATE_TEST_SUITE_P(Answers, FullDestination,
                         testing::Values(FullCase{"SizeLimitN", Medium::kSizeLimit, "N"},
                                         FullCase{"SizeLimitO", Medium::kSizeLimit, "O"},
                                         FullCase{"SizeLimitEscape", Medium::kSizeLimit, "\x1b"},
                                         FullCase{"SmallDiskN", Medium::kSmallDisk, "N"},
                                         FullCase{"SmallDiskO", Medium::kSmallDisk, "O"},
                                         FullCase{"SmallDiskEscape", Medium::kSmallDisk, "\x1b"},
                                         FullCase{"QuotaN", Medium::kQuota, "N"},
                                         FullCase{"QuotaO", Medium::kQuota, "O"},
                                         FullCase{"QuotaEscape", Medium::kQuota, "\x1b"},
                                         FullCase{"DeadDiskN", Medium::kDeadDisk, "N"},
                                         FullCase{"DeadDiskO", Medium::kDeadDisk, "O"}),
                         [](const testing::TestParamInfo<FullCase>& answer) { return std::string(answer.param.name); });

}  // namespace
}  // namespace e2e
