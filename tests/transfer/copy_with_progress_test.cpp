// The copy engine on a machine over temporary drives: the progress line, the estimate, the
// retry and quit prompts of both variants, and the copies they leave behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/console/console.h"
#include "common/files/files.h"
#include "common/transfer/copy_with_progress.h"
#include "support/harness.h"
#include "transfer/key_script.h"

namespace {

using platform::DosOp;
using platform::FaultResult;

// The label fills columns 0 to 31, so the progress line starts at column 32. In UTF-8 it is 33
// bytes, because the é takes two; the substr calls below count those bytes.
constexpr const char* kLabel = "Crée le fichier 'ARCHIVE.000' : ";  // 32 characters

// Multiplying by 131 alone would repeat every 256 bytes; the i / 251 term shifts the sequence, so
// byte 0 is 0 and byte 256 is 1, and a block copied twice or out of place shows. A shorter pattern
// is a prefix of a longer one, which lets a partial copy be compared.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

using Screen = std::array<std::uint8_t, platform::Video::kScreenBytes>;

// One machine, console and file layer over temporary drives, with a hook on host file operations.
// A test writes its source, calls Start, sets faults or the tick step, then calls Copy. The drives
// are declared first, so they are removed after the machine is destroyed.
class CopyTest : public ::testing::Test {
 protected:
  harness::TempDrives drives;
  std::string tracePath = drives.root + "/trace.txt";
  std::unique_ptr<platform::Machine> pc;
  std::unique_ptr<console::Console> con;
  std::unique_ptr<files::Files> files;
  platform::CopyBuffer buffer;
  std::optional<bool> bannerClearFirst;  // set when the exit banner ran
  std::vector<Screen> atReads;            // the screen at each read of the source
  // Fault injection: called for every operation on the destination's host file.
  std::function<FaultResult(DosOp)> destinationFault;
  // The same for the source. A read is recorded in atReads before this is asked, so failed
  // attempts are counted as well.
  std::function<FaultResult(DosOp)> sourceFault;
  std::uint32_t tick = 1000;
  // Added to `tick` at each reading. A negative step works through unsigned wrap-around: -7 takes
  // 1000 to 993.
  std::int32_t tickStep = 0;

  std::string SourceHost() const { return drives.workDir + "/SOURCE.BIN"; }
  std::string DestinationHost() const { return drives.workDir + "/COPIE.BIN"; }

  // Must run before Copy and Variant, which use the machine and buffer made here. It may be called
  // again for another case; the recorded screens, the tick and the faults carry over unless the
  // test resets them.
  void Start(const std::string& keys, std::uint16_t bufferSize, std::unique_ptr<platform::Frontend> frontend = nullptr) {
    platform::MachineOptions options = drives.Options(keys);
    options.tracePath = tracePath;
    // Reads the step through `this` at each call, so a test can set tickStep after Start.
    options.ticks = [this] { return tick += static_cast<std::uint32_t>(tickStep); };
    options.frontend = std::move(frontend);
    pc = std::make_unique<platform::Machine>(std::move(options));
    con = std::make_unique<console::Console>(*pc);
    files = std::make_unique<files::Files>(*pc, *con);
    buffer = pc->AllocateCopyBuffer(bufferSize);
    // The fault functions are likewise looked up at each operation, so they can be set or cleared
    // after Start. Operations on other host files, or without a fault function, get an empty
    // result and go ahead as normal.
    platform::HostDos(*pc).faultHook = [this](DosOp op, const std::string& host) {
      if (host == SourceHost()) {
        if (op == DosOp::kRead) {
          Screen screen;
          std::copy_n(pc->video.memory.begin(), screen.size(), screen.begin());
          atReads.push_back(screen);
        }
        if (sourceFault) return sourceFault(op);
      }
      if (host == DestinationHost() && destinationFault) return destinationFault(op);
      return FaultResult{};
    };
  }

  // `installer` switches two things together: the style of the prompts and whether a key typed
  // during the copy opens the quit prompt.
  transfer::CopyVariant Variant(bool installer) {
    transfer::CopyVariant variant;
    variant.prompts = installer ? transfer::PromptStyle::kInstaller : transfer::PromptStyle::kSplitter;
    variant.quitKeys = installer ? transfer::QuitKeys::kIgnored : transfer::QuitKeys::kAnyKeyOpens;
    variant.buffer = buffer;
    variant.context = this;
    // The callbacks capture nothing; they get the fixture back from `context`, passed as `self`.
    variant.checkIo = [](void* self, std::uint8_t result, const files::Action& action, const files::FileName& name) {
      static_cast<CopyTest*>(self)->files->CheckIo(result, action, name);
    };
    // Stands in for a program's farewell: it notes how it was called and ends with code 0, so a
    // test can tell this way out from a plain return, which leaves -1.
    variant.exitBanner = [](void* self, bool clearFirst) {
      auto& t = *static_cast<CopyTest*>(self);
      t.bannerClearFirst = clearFirst;
      if (clearFirst) t.con->ClearScreen();
      t.con->WriteLine("BANNIERE"_t);
      t.pc->Exit(0);
    };
    return variant;
  }

  // Writes the label at (0, row) and copies SOURCE.BIN to COPIE.BIN.
  harness::RunResult Copy(std::uint8_t row, bool installer = false, const std::function<void()>& before = {}) {
    // `before` runs ahead of the label, so a test can put text on neighbouring rows and see later
    // whether it survived. The label is converted to code page 437 first, so that its é takes one
    // cell.
    return harness::RunOn(*pc, [&](platform::Machine&) {
      if (before) before();
      con->SetCursorPos(0, row);
      std::string cp437;
      platform::cp437::FromUtf8(kLabel, cp437);
      con->WriteText(ShortString(cp437));
      transfer::CopyWithProgress(*files, Variant(installer), "C:\\WORK\\SOURCE.BIN"_t, "C:\\WORK\\COPIE.BIN"_t);
    });
  }

  // A row is 80 cells of two bytes, character then attribute: column 32 of row 5 is byte 5 * 160 +
  // 64 = 864, and its attribute byte 865.
  static std::uint8_t Char(const Screen& s, int column, int row) { return s[static_cast<std::size_t>(row * 160 + column * 2)]; }
  static std::uint8_t Attr(const Screen& s, int column, int row) {
    return s[static_cast<std::size_t>(row * 160 + column * 2 + 1)];
  }
  // Blanks at the end are kept, unlike in RunResult::rows, so padding can be checked too.
  static std::string Cells(const Screen& s, int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(Char(s, column + i, row));
    return platform::cp437::ToUtf8(text);
  }
};

TEST_F(CopyTest, DrawsTheProgressLineAfterTheLabelAndEndsWithTermine) {
  drives.WriteFile("c/work/SOURCE.BIN", Pattern(2000));
  Start("", 1000);
  auto result = Copy(5);
  ASSERT_EQ(result.exitCode, -1);
  // 2000 bytes through a 1000-byte buffer take two reads, giving one screen at 0 % and one at 50
  // %.
  ASSERT_EQ(atReads.size(), 2u);

  const Screen& first = atReads[0];
  EXPECT_EQ(Cells(first, 32, 5, 3), "000");
  EXPECT_EQ(Attr(first, 32, 5), 0x09);  // the zeros drawn with the line
  EXPECT_EQ(Attr(first, 33, 5), 0x09);
  EXPECT_EQ(Attr(first, 34, 5), 0x0E);  // 0 %, written over them
  EXPECT_EQ(Cells(first, 35, 5, 2), "% ");
  // The bar's 30 cells are columns 37 to 66, between the percentage and the estimate, which runs
  // from column 68 to the edge.
  for (int c = 37; c < 67; ++c) {
    EXPECT_EQ(Char(first, c, 5), 0xB0) << c;
    EXPECT_EQ(Attr(first, c, 5), 0x07) << c;
  }
  EXPECT_EQ(Char(first, 67, 5), ' ');
  EXPECT_EQ(Cells(first, 68, 5, 10), "estimation");
  EXPECT_EQ(Attr(first, 68, 5), 0x0F);
  EXPECT_EQ(Cells(first, 78, 5, 2), "  ");

  // Half copied: 15 of the 30 cells, 050 with its first zero still light blue.
  const Screen& half = atReads[1];
  EXPECT_EQ(Cells(half, 32, 5, 3), "050");
  EXPECT_EQ(Attr(half, 32, 5), 0x09);
  EXPECT_EQ(Attr(half, 33, 5), 0x0E);
  EXPECT_EQ(Attr(half, 34, 5), 0x0E);
  // 50 % of 30 cells is 15, so columns 37 to 51 are filled and 52 is the first empty one.
  for (int c = 37; c < 52; ++c) {
    EXPECT_EQ(Char(half, c, 5), 0xDB) << c;
    EXPECT_EQ(Attr(half, c, 5), 0x0A) << c;
  }
  EXPECT_EQ(Char(half, 52, 5), 0xB0);
  EXPECT_EQ(Cells(half, 68, 5, 11), "< 1 seconde");  // the ticks did not move

  // The closing word takes the place of the percentage, and the bar and estimate must be gone,
  // since the whole row is compared.
  EXPECT_EQ(result.rows[5], std::string(kLabel) + "terminé");
  EXPECT_EQ(result.AttrAt(32, 5), 0x0F);
  EXPECT_EQ(result.cursorColumn, 0);
  EXPECT_EQ(result.cursorRow, 6);
  EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(2000));
}

TEST_F(CopyTest, MovesWholeBlocksThenWhatIsLeft) {
  struct Case {
    std::size_t size;
    std::uint16_t buffer;
    std::size_t reads;
  };
  // A file below the buffer size, one that fills it exactly and needs no second read, one that
  // leaves a single byte, and the same one-byte remainder with the largest buffer a 16-bit size
  // can express.
  for (const Case& c : {Case{87, 65535, 1}, Case{4096, 4096, 1}, Case{4097, 4096, 2}, Case{65536, 65535, 2}}) {
    SCOPED_TRACE(c.size);
    // The cases share one fixture, so screens of the previous case must go before they are
    // counted.
    atReads.clear();
    drives.WriteFile("c/work/SOURCE.BIN", Pattern(c.size));
    Start("", c.buffer);
    auto result = Copy(3);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(atReads.size(), c.reads);
    EXPECT_EQ(Cells(atReads[0], 32, 3, 3), "000");
    EXPECT_EQ(result.rows[3], std::string(kLabel) + "terminé");
    EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(c.size));
  }
}

TEST_F(CopyTest, EstimatesFromTheMeasuredTicks) {
  struct Case {
    std::int32_t step;  // ticks between two readings of the counter
    const char* text;
  };
  // 1000-byte blocks, 2000 bytes left after the first: at 19 ticks a block both ways that is
  // 1000 bytes a second, 2 s to read and 2 s to write. A counter that does not move, or goes
  // back, measures nothing.
  for (const Case& c : {Case{19, "4 secondes  "}, Case{0, "< 1 seconde "}, Case{-7, "< 1 seconde "}}) {
    SCOPED_TRACE(c.step);
    atReads.clear();
    drives.WriteFile("c/work/SOURCE.BIN", Pattern(3000));
    Start("", 1000);
    tickStep = c.step;
    auto result = Copy(2);
    EXPECT_EQ(result.exitCode, -1);
    ASSERT_EQ(atReads.size(), 3u);
    // The second read comes after one block has been timed. Twelve cells reach the edge of the
    // screen, so the blanks show that nothing of the longer-standing text is left there.
    EXPECT_EQ(Cells(atReads[1], 68, 2, 12), c.text);
    EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(3000));
  }
}

TEST_F(CopyTest, EmptySourceLeavesAnEmptyCopyAndEndsTheLine) {
  // With no bytes there is no percentage to work out: the line ends with a message instead, yet
  // the destination is still created.
  drives.WriteFile("c/work/SOURCE.BIN", "");
  Start("", 1000);
  auto result = Copy(4);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.rows[4], std::string(kLabel) + "Fichier de taille nulle !");
  EXPECT_EQ(result.AttrAt(32, 4), 0x0C);
  EXPECT_EQ(result.cursorColumn, 0);
  EXPECT_EQ(result.cursorRow, 5);
  EXPECT_TRUE(drives.Exists("c/work/COPIE.BIN"));
  EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), "");
}

TEST_F(CopyTest, MissingSourceIsReportedByTheProgramsCheck) {
  Start("", 1000);
  auto result = Copy(4);
  // The banner of this fixture exits with 0, so code 2 shows that the run ended another way. The
  // message starts on row 0, although the label was on row 4.
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.rows[0], "Erreur lors de ouverture du source à copier :");
  EXPECT_EQ(result.rows[2], "(fichier:'C:\\WORK\\SOURCE.BIN')");
}

TEST_F(CopyTest, KeepsTheProgressLineAndItsPromptsOnTheScreen) {
  // From row 22 down the prompts would fall off the screen: the screen scrolls first so that
  // the label and its progress line stand on row 21.
  for (std::uint8_t row : {std::uint8_t{21}, std::uint8_t{22}, std::uint8_t{23}, std::uint8_t{24}}) {
    SCOPED_TRACE(int{row});
    atReads.clear();
    drives.WriteFile("c/work/SOURCE.BIN", Pattern(1500));
    Start("", 1000);
    // This marker sits just above the label and must still do so afterwards, which shows that the
    // whole screen moved and not the label alone.
    auto result = Copy(row, false, [&] { con->WriteAtColored(0, static_cast<std::int8_t>(row - 1), "AU-DESSUS"_t, 0x07); });
    EXPECT_EQ(result.exitCode, -1);
    // 1000 of 1500 bytes is 66.6 %, cut down to 66.
    EXPECT_EQ(Cells(atReads[1], 32, 21, 3), "066");
    EXPECT_EQ(result.rows[21], std::string(kLabel) + "terminé");
    EXPECT_EQ(result.rows[20], "AU-DESSUS");
    EXPECT_EQ(result.cursorRow, 22);
  }
}

TEST_F(CopyTest, RetryPromptOfALabelOnTheLastRowStaysOnTheScreen) {
  drives.WriteFile("c/work/SOURCE.BIN", Pattern(2000));
  Start(testkeys::Answers({"r"}), 1000);
  int writes = 0;
  destinationFault = [&](DosOp op) {
    if (op != DosOp::kWrite) return FaultResult{};
    // The first write fails and its repetition succeeds, so one key is enough.
    return ++writes == 1 ? FaultResult{160, {}} : FaultResult{};
  };
  auto result = Copy(24);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.rows[21], std::string(kLabel) + "terminé");
  auto screens = testkeys::TraceScreens(tracePath);
  ASSERT_EQ(screens.size(), 1u);
  // The block that failed does not count as copied, so the line still reads 000 while the prompt
  // waits.
  EXPECT_EQ(screens[0][21].substr(0, std::string(kLabel).size() + 3), std::string(kLabel) + "000");
  EXPECT_EQ(screens[0][23], "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.");
  EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(2000));
}

struct RetryCase {
  const char* name;
  bool read;                   // the source's read fails, else the destination's write
  std::optional<std::uint32_t> shortCount;  // a partial transfer instead of an error
  const char* message;
};

TEST_F(CopyTest, SplitterRetryPromptRetriesTheSameBlockOnItsRow) {
  const RetryCase cases[] = {
      {"write error", false, {}, "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter."},
      {"partial write", false, 300, "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter."},
      {"partial read", true, 300, "Erreur de lecture. Enfoncez une touche pour réessayer ou echape pour quitter."},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases use the same trace file; removing it keeps the screens counted below to those of
    // this case.
    std::remove(tracePath.c_str());
    drives.WriteFile("c/work/SOURCE.BIN", Pattern(3000));
    Start(testkeys::Answers({"r", "r"}), 1000);
    // The second block fails twice, then goes through.
    int calls = 0;
    // `c` is captured by value but `calls` by reference, so the function must not be used after
    // this pass of the loop.
    auto fault = [&, c](DosOp op) {
      if (op != (c.read ? DosOp::kRead : DosOp::kWrite)) return FaultResult{};
      ++calls;
      // Call 1 moves the first block, calls 2 and 3 fail on the second, call 4 repeats it and call
      // 5 moves the third.
      if (calls != 2 && calls != 3) return FaultResult{};
      // A short count comes with error code 0: 300 of 1000 bytes are reported as moved, and the
      // copy has to notice that by the count alone.
      return c.shortCount ? FaultResult{0, c.shortCount} : FaultResult{160, {}};
    };
    if (c.read) sourceFault = fault; else destinationFault = fault;
    auto result = Copy(6, false, [&] { con->WriteAtColored(0, 8, "LIGNE DES MESSAGES"_t, 0x07); });
    // Both are cleared because a case sets one of them; a write fault left from an earlier case
    // would otherwise also strike during the read case.
    sourceFault = nullptr;
    destinationFault = nullptr;
    EXPECT_EQ(result.exitCode, -1);
    // The retry must start the block again from its beginning: going on after the 300 bytes
    // already moved without allowing for them would shift or repeat data and break this
    // comparison.
    EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(3000));
    EXPECT_EQ(result.rows[8], "LIGNE DES MESSAGES");  // the row under the prompt is given back
    auto screens = testkeys::TraceScreens(tracePath);
    ASSERT_EQ(screens.size(), 2u);
    for (const auto& screen : screens) {
      EXPECT_EQ(screen[8], c.message);
      EXPECT_EQ(screen[9], "");  // the retry text is erased after each attempt
      // 1000 of 3000 bytes is 33 %, the state after the first block; the failed attempts do not
      // move it.
      EXPECT_EQ(screen[6].substr(0, std::string(kLabel).size() + 3), std::string(kLabel) + "033");
    }
  }
}

TEST_F(CopyTest, InstallerRetryPromptShowsTheReasonAndRestoresTheScreen) {
  drives.WriteFile("c/work/SOURCE.BIN", Pattern(2500));
  Start(testkeys::Answers({"r", "r"}), 1000);
  int writes = 0;
  destinationFault = [&](DosOp op) {
    if (op != DosOp::kWrite) return FaultResult{};
    ++writes;
    // The first block fails twice and goes through on the third write; the blocks of 1000 and 500
    // bytes follow undisturbed.
    return writes == 1 || writes == 2 ? FaultResult{160, {}} : FaultResult{};
  };
  // The marker is on row 9, where the reason line is drawn over it, so finding it again at the end
  // proves that this row was saved and restored.
  auto result = Copy(6, true, [&] { con->WriteAtColored(0, 9, "RANGEE DE DESSOUS"_t, 0x07); });
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(2500));
  EXPECT_EQ(result.rows[8], "");
  EXPECT_EQ(result.rows[9], "RANGEE DE DESSOUS");
  auto screens = testkeys::TraceScreens(tracePath);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0][8], "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.");
  EXPECT_EQ(screens[0][9], "└> Erreur d'écriture (support physique endomagé)");
  // After a failed attempt the next key is awaited with the reason line erased.
  EXPECT_EQ(screens[1][8], "Erreur d'écriture. Enfoncez une touche pour réessayer ou echape pour quitter.");
  // Row 9 is blank here, not the marker: the old text comes back when the prompt closes, not
  // between attempts.
  EXPECT_EQ(screens[1][9], "");
}

TEST_F(CopyTest, EscapeAtTheRetryPromptEndsThroughTheBannerKeepingThePartialCopy) {
  for (bool installer : {false, true}) {
    SCOPED_TRACE(installer);
    // Without the reset, the second variant could pass on the value left by the first.
    bannerClearFirst.reset();
    drives.WriteFile("c/work/SOURCE.BIN", Pattern(3000));
    Start(testkeys::Answers({std::string(1, testkeys::kEscape)}), 1000);
    int writes = 0;
    destinationFault = [&](DosOp op) {
      if (op != DosOp::kWrite) return FaultResult{};
      // The first block is written and the second fails, so exactly 1000 bytes are in the
      // destination when Escape is pressed.
      return ++writes == 2 ? FaultResult{160, {}} : FaultResult{};
    };
    auto result = Copy(6, installer);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(bannerClearFirst, std::optional<bool>(true));
    // The banner was asked to clear the screen, which is why it lands on row 0 and not under the
    // prompt.
    EXPECT_EQ(result.rows[0], "BANNIERE");
    EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(1000));
  }
}

TEST_F(CopyTest, QuitPromptWithODeletesTheCopy) {
  drives.WriteFile("c/work/SOURCE.BIN", Pattern(3000));
  // The first key just opens the prompt and is not taken as the answer. A lower-case o confirms,
  // although the prompt shows a capital.
  Start("xo", 1000);  // a key typed during the copy, then the answer
  auto result = Copy(6);
  EXPECT_EQ(result.exitCode, 0);
  // Here the screen is not cleared: the deletion message replaces the question on row 8 and the
  // banner follows on row 9.
  EXPECT_EQ(bannerClearFirst, std::optional<bool>(false));
  EXPECT_EQ(result.rows[8], "Efface le fichier : supprimé");
  EXPECT_EQ(result.rows[9], "BANNIERE");
  EXPECT_FALSE(drives.Exists("c/work/COPIE.BIN"));
  auto screens = testkeys::TraceScreens(tracePath);  // the key that opened it, then the answer
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[1][8], "Voulez-vous vraiment quitter ? Pressez sur 'O' pour confirmation.");
}

TEST_F(CopyTest, QuitPromptWithAnotherKeyGoesOn) {
  drives.WriteFile("c/work/SOURCE.BIN", Pattern(3000));
  // Any key but the confirmation should resume the copy; n stands for them here.
  Start("xn", 1000);
  auto result = Copy(6, false, [&] { con->WriteAtColored(0, 8, "SOUS LA LIGNE"_t, 0x07); });
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_FALSE(bannerClearFirst.has_value());
  EXPECT_EQ(result.rows[6], std::string(kLabel) + "terminé");
  // The question was drawn over this row, so its text must have been put back.
  EXPECT_EQ(result.rows[8], "SOUS LA LIGNE");
  EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(3000));
}

TEST_F(CopyTest, InstallerVariantDoesNotLookAtKeys) {
  drives.WriteFile("c/work/SOURCE.BIN", Pattern(3000));
  Start("x", 1000);
  auto result = Copy(6, true);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(drives.ReadFile("c/work/COPIE.BIN"), Pattern(3000));
  // The key is still waiting after the copy, which shows that it was neither acted on nor
  // swallowed. The machine belongs to the fixture, so it can be asked after the run.
  EXPECT_TRUE(pc->KeyAvailable());
}

}  // namespace
