// Real faults of a mounted floppy medium (TRONSEK_DRIVE_A): a small tmpfs that fills up during a
// slice copy, and a read-only medium. They need mount(8), so root.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

constexpr char kNoMount[] = "mounting is not permitted here (the medium faults need root)";

// Fills the file system of `path` to its last byte; false when nothing could be written.
bool FillUp(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::string block(65536, 'X');
  std::size_t written = 0;
  for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) written += static_cast<std::size_t>(n);
  bool full = errno == ENOSPC;
  close(fd);
  return full && written > 0;
}

bool Writable(const std::string& folder) {
  std::string probe = folder + "/essai";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

TEST(FloppyMedium, FillsUpDuringASliceCopyThenRoomIsMadeAndTheSliceIsComplete) {
  Sandbox sandbox;
  const std::string a = sandbox.At("a");
  fs::create_directories(a);
  if (!sandbox.Mount({"-t", "tmpfs", "-o", "size=1536k"}, "tmpfs", a)) GTEST_SKIP() << kNoMount;
  const std::string source = PatternBytes(2000000, 3);
  const std::string sourcePath = sandbox.data + "/big.bin";
  WriteHostFile(sourcePath, source);
  const Listing before = ListTree(sandbox.root);

  ProgramRun run(TRONSEK_BIN, {sourcePath}, sandbox.tools, sandbox.Environment({"TRONSEK_DRIVE_A=" + a}), sandbox.scratch);
  std::string failure;
  std::vector<Step> steps = SplitterToFirstFloppy();
  steps.push_back({"Veuillez insérer la disquette n°2", ""});
  ASSERT_TRUE(Drive(run, steps, failure)) << failure;
  // Floppy 1 goes on the shelf; floppy 2 is another small medium. The key after Enter is taken
  // by the copy's poll: the quit prompt holds the copy after its first block.
  const std::string first = ReadHostFile(a + "/big.000");
  sandbox.Unmount(a);
  ASSERT_TRUE(sandbox.Mount({"-t", "tmpfs", "-o", "size=1100k"}, "tmpfs", a));
  ASSERT_TRUE(Drive(run, {{"", "\rx"}, {"Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation.", ""}}, failure))
      << failure;
  // Someone else fills the floppy; the copy goes on and meets a full medium.
  ASSERT_TRUE(FillUp(a + "/PLEIN.DAT"));
  ASSERT_TRUE(Drive(run, {{"", "n"}, {"Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.", ""}},
                    failure))
      << failure;
  EXPECT_LT(FileSize(a + "/big.001"), source.size() - first.size());
  // Room is made, a key: the same block is written again and the copy ends.
  fs::remove(a + "/PLEIN.DAT");
  run.Type("\r");
  EXPECT_EQ(run.Wait(), 0);
  const std::string output = run.Output();
  EXPECT_TRUE(Holds(output, "Crée le fichier 'big.001' : terminé")) << output;
  EXPECT_TRUE(Holds(output, "Tronsek v0.5.1")) << output;
  EXPECT_TRUE(first + ReadHostFile(a + "/big.001") == source) << "the slices do not make the file";
  EXPECT_TRUE(ReadHostFile(sourcePath) == source);
  EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"a/"}), "");
}

TEST(FloppyMedium, ReadOnlyMediumInstallsAndRefusesTheSplitterWithoutLoss) {
  Sandbox sandbox;
  const std::string source = PatternBytes(3 * 1024 * 1024, 5);
  std::string failure;
  ASSERT_TRUE(CutOntoBox(sandbox, source, failure)) << failure;
  const std::string a = sandbox.At("a");
  fs::create_directories(a);
  if (!sandbox.BindReadOnly(sandbox.box + "/disk001", a)) GTEST_SKIP() << kNoMount;
  ASSERT_FALSE(Writable(a)) << "the medium is not read-only";
  const Listing before = ListTree(sandbox.root);

  {  // The installer, started on the read-only medium; each floppy change is a new medium.
    ProgramRun run(a + "/install.exe", {}, a, sandbox.Environment({"TRONSEK_DRIVE_A=" + a}), sandbox.scratch);
    ASSERT_TRUE(Drive(run, {{"Entrez le répertoire destination", "C:\\dest\\\r"}, {"Insérez le disquette numéro 2", ""}}, failure))
        << failure;
    for (const char* next : {"disk002", "disk003"}) {
      sandbox.Unmount(a);
      ASSERT_TRUE(sandbox.BindReadOnly(sandbox.box + "/" + next, a));
      run.Type("\r");
      ASSERT_TRUE(run.WaitForScreen(next == std::string("disk002") ? "Insérez le disquette numéro 3"
                                                                  : "--- Enfoncez une touche pour quitter ---"))
          << run.LastScreen();
    }
    run.Type("\r");
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(Holds(run.Output(), "Rassemblix v0.5.5")) << run.Output();
    EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/dest/big.bin") == source) << "the rebuilt file differs";
  }
  // a/ shows whichever medium is in; the media themselves (the box folders) are unchanged.
  EXPECT_EQ(ChangesOutside(ListingChanges(before, ListTree(sandbox.root)), {"c/dest", "a/"}), "");

  {  // The splitter onto a read-only medium: the first write is refused, in French.
    sandbox.Unmount(a);
    ASSERT_TRUE(sandbox.Mount({"-t", "tmpfs", "-o", "size=2m,ro"}, "tmpfs", a));
    const Listing beforeCut = ListTree(sandbox.root);
    ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, sandbox.Environment({"TRONSEK_DRIVE_A=" + a}),
                   sandbox.scratch);
    ASSERT_TRUE(Drive(run, SplitterToFirstFloppy(), failure)) << failure;
    EXPECT_EQ(run.Wait(), 5) << "a failed I/O check ends the splitter with the DOS error";
    const std::string output = run.Output();
    EXPECT_TRUE(Holds(output, "Erreur lors de création du fichier destination :")) << output;
    EXPECT_TRUE(Holds(output, "└> Accès refusé (protection contre écriture, par exemple).")) << output;
    EXPECT_TRUE(Holds(output, "(fichier:'A:\\install.tdx')")) << output;
    EXPECT_TRUE(ReadHostFile(sandbox.data + "/big.bin") == source) << "the file to cut was changed";
    // The report's clean-up takes the local script away again: nothing is left beside the file.
    EXPECT_EQ(ListingChanges(beforeCut, ListTree(sandbox.root)), "");
  }
}

}  // namespace
}  // namespace e2e
