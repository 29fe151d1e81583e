// The machine as the programs use it: drawing pace, DOS line input and output, the floppy box
// keys, the trace and the final screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "fat12_fixture.h"
#include "platform/crc32c.h"
#include "platform/dos.h"
#include "platform/linux/terminal/headless.h"
#include "support/harness.h"
#include "support/machine_probe.h"

namespace {

using platform::Machine;

void Fill(Machine& pc, int column, int row, int count, char ch, std::uint8_t attribute) {
  for (int i = 0; i < count; ++i) {
    pc.video.memory[static_cast<std::size_t>(row * 160 + (column + i) * 2)] = static_cast<std::uint8_t>(ch);
    pc.video.memory[static_cast<std::size_t>(row * 160 + (column + i) * 2 + 1)] = attribute;
  }
}

void SetCursor(Machine& pc, int column, int row) {
  pc.video.cursorColumn = static_cast<std::uint8_t>(column);
  pc.video.cursorRow = static_cast<std::uint8_t>(row);
}

// Keys from a script; every frame and status line recorded; a clock that moves 10 µs each time
// it is read, as if the program did that much work between two polls.
class RecordingFrontend final : public platform::Frontend {
 public:
  explicit RecordingFrontend(std::string keys)
      : keys_(std::make_unique<platform::StringByteSource>(std::move(keys)), nullptr) {}
  platform::KeyPoll NextKey(bool wait, platform::Keystroke& key) override { return keys_.NextKey(wait, key); }
  void Draw(const platform::Video& video, std::string_view status) override {
    ++*frames;
    statuses->emplace_back(status);
    lastScreen->assign(video.memory.begin(), video.memory.begin() + 4000);
  }
  void Finish(const platform::Video&) override {}
  std::uint64_t NowMicros() override { return now += 10; }

  std::shared_ptr<int> frames = std::make_shared<int>(0);
  std::shared_ptr<std::vector<std::string>> statuses = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::vector<std::uint8_t>> lastScreen = std::make_shared<std::vector<std::uint8_t>>();

 private:
  platform::HeadlessFrontend keys_;
  std::uint64_t now = 0;
};

TEST(MachineDrawing, ProgressUpdatesAreThrottledAndEveryWaitDraws) {
  harness::TempDrives drives;
  auto options = drives.Options();
  auto frontend = std::make_unique<RecordingFrontend>(std::string("xy\0z", 4));
  auto frames = frontend->frames;
  auto lastScreen = frontend->lastScreen;
  options.frontend = std::move(frontend);
  Machine pc(std::move(options));
  // 100000 polls at 10 µs each: one simulated second of a copy updating its percentage.
  for (int i = 0; i < 100000; ++i) {
    pc.video.memory[0] = static_cast<std::uint8_t>('0' + i % 10);
    pc.KeyAvailable();
  }
  EXPECT_GE(*frames, 25);
  EXPECT_LE(*frames, 35);
  int beforeWait = *frames;
  pc.video.memory[2] = 'W';
  pc.ReadKey();
  EXPECT_EQ(*frames, beforeWait + 1);
  EXPECT_EQ((*lastScreen)[2], 'W');  // the wait showed the latest screen
  pc.ReadKey();  // an unchanged screen with a key typed ahead: answered at once
  EXPECT_EQ(*frames, beforeWait + 1);
  pc.ReadKey();  // an unchanged screen at a wait that blocks is drawn again
  EXPECT_EQ(*frames, beforeWait + 2);
  EXPECT_EQ(platform::MachineProbe::FramesDrawn(pc), static_cast<std::uint64_t>(*frames));
}

TEST(MachineDrawing, WhatChangedIsDrawnBeforeEveryHostCallThatMayWait) {
  harness::TempDrives drives;
  auto options = drives.Options();
  auto frontend = std::make_unique<RecordingFrontend>("k");
  auto frames = frontend->frames;
  auto lastScreen = frontend->lastScreen;
  options.frontend = std::move(frontend);
  Machine pc(std::move(options));
  pc.ReadKey();
  // A key answered, a text written, then a slow open: the text is shown while it waits.
  std::string shownDuringOpen;
  platform::HostDos(pc).faultHook = [&](platform::DosOp op, const std::string&) {
    if (op == platform::DosOp::kOpen) shownDuringOpen = std::string(1, static_cast<char>((*lastScreen)[0]));
    return platform::FaultResult{};
  };
  pc.video.memory[0] = 'L';
  platform::Handle h = platform::kNoHandle;
  pc.dos().Open("C:\\NOTHERE", platform::kReadOnly, h);
  EXPECT_EQ(shownDuringOpen, "L");
  // Every change is drawn before the next call, however soon after the last frame (the frame
  // cap is for the polls that never wait); a call that finds the screen unchanged draws nothing.
  int before = *frames;
  for (int i = 0; i < 100; ++i) {
    pc.video.memory[0] = static_cast<std::uint8_t>('0' + i % 10);
    pc.dos().Open("C:\\NOTHERE", platform::kReadOnly, h);
    pc.dos().Open("C:\\NOTHERE", platform::kReadOnly, h);
  }
  EXPECT_EQ(*frames - before, 100);
}

TEST(MachineDrawing, ProgressUpdatesOnTheRealClock) {
  harness::TempDrives drives;
  Machine pc(drives.Options("k"));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100000; ++i) {
    pc.video.memory[0] = static_cast<std::uint8_t>('0' + i % 10);
    pc.KeyAvailable();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  pc.ReadKey();
  // 30 frames a second at most, however long the polls took on a busy machine, then the first
  // frame and the wait's.
  EXPECT_LE(platform::MachineProbe::FramesDrawn(pc), static_cast<std::uint64_t>(seconds * 30) + 2);
}

// Typed ahead, the floppies changed are drawn with what the program does next, in one frame;
// with nothing typed after them, before the program waits again.
TEST(MachineFloppyBox, F11AndF12ChangeFloppiesAndNeverReachTheProgram) {
  harness::TempDrives drives;
  auto options = drives.Options();
  auto frontend = std::make_unique<RecordingFrontend>(std::string("\x86\x86\x85" "a\0" "\x86\0b", 8));
  auto statuses = frontend->statuses;
  options.frontend = std::move(frontend);
  Machine pc(std::move(options));
  ASSERT_NE(platform::HostDos(pc).box(), nullptr);
  EXPECT_EQ(pc.ReadKey().character, 'a');
  EXPECT_EQ(platform::HostDos(pc).box()->current(), 2);
  EXPECT_TRUE(drives.Exists("floppies/disk003"));
  ASSERT_EQ(statuses->size(), 1u) << "one frame at the wait, none for each floppy typed ahead";
  EXPECT_EQ(statuses->front(), " A: disk001    F11: disquette précédente  F12: disquette suivante");
  pc.video.memory[0] = 'x';  // the program goes on after the key
  pc.KeyAvailable();
  ASSERT_EQ(statuses->size(), 2u);
  EXPECT_EQ(statuses->back().substr(0, 11), " A: disk002");
  EXPECT_EQ(pc.ReadKey().character, 'b');
  ASSERT_EQ(statuses->size(), 4u) << "the wait's frame, then the floppy changed before waiting for more";
  EXPECT_EQ(statuses->back().substr(0, 11), " A: disk003");
}

// The floppy changed with a key typed after it is drawn at the program's next poll, though the
// program's screen did not change: the status line under it did.
TEST(MachineFloppyBox, AFloppyChangedAheadOfAKeyIsDrawnAtTheNextPoll) {
  harness::TempDrives drives;
  auto options = drives.Options();
  auto frontend = std::make_unique<RecordingFrontend>("\x86" "a");
  auto statuses = frontend->statuses;
  options.frontend = std::move(frontend);
  Machine pc(std::move(options));
  EXPECT_EQ(pc.ReadKey().character, 'a');
  ASSERT_EQ(statuses->size(), 1u);
  pc.KeyAvailable();
  ASSERT_EQ(statuses->size(), 2u);
  EXPECT_EQ(statuses->back().substr(0, 11), " A: disk002");
  pc.KeyAvailable();
  EXPECT_EQ(statuses->size(), 2u) << "drawn once";
}

TEST(MachineFloppyBox, WithoutABoxF11AndF12AreKeys) {
  harness::TempDrives drives;
  auto options = drives.Options("\x85\x86");
  options.dos.environment.erase("TRONSEK_FLOPPIES");
  options.dos.environment["TRONSEK_DRIVE_A"] = drives.root;
  Machine pc(std::move(options));
  ASSERT_EQ(platform::HostDos(pc).box(), nullptr);
  EXPECT_EQ(pc.ReadKey().scan | 0x80, 0x85);
  EXPECT_EQ(pc.ReadKey().scan | 0x80, 0x86);
}

TEST(MachineReadLine, EchoKeepsAttributesAndBackspaceErases) {
  harness::TempDrives drives;
  std::string line;
  auto result = harness::RunInProcess(drives.Options("ab\x08" "c\x01\x82" "d\tx\t\x08" "e\r"), [&](Machine& pc) {
    Fill(pc, 0, 3, 80, ' ', 0x1E);
    SetCursor(pc, 5, 3);
    line = harness::Str(pc.ReadLine(10));
    pc.Exit(0);
  });
  // Control bytes are kept, as DOS keeps them, and echoed as ^ and a letter (Backspace takes
  // both cells away); a byte from 80h up is a character here.
  EXPECT_EQ(line, "ac\x01\x82" "d\txe");
  EXPECT_EQ(result.rows[3], "     ac^Aéd^Ixe");
  for (int column = 0; column < 80; ++column) EXPECT_EQ(result.AttrAt(column, 3), 0x1E);
  EXPECT_EQ(result.cursorColumn, 0);
  EXPECT_EQ(result.cursorRow, 4);
}

TEST(MachineReadLine, LimitsAndEnds) {
  struct Case {
    const char* what;
    std::string keys;
    std::uint8_t maxChars;
    int exitCode;  // -1: the line ended normally
    std::string line;
  } cases[] = {
      {"at most maxChars characters", "abcdef\r", 3, -1, "abc"},
      {"Escape drops the line", "abc\x1b" "de\r", 10, -1, "de"},
      {"Ctrl-C ends the program", "ab\x03x\r", 10, 255, ""},
      {"end of input while reading", "ab", 10, 255, ""},
      {"pauses are skipped", std::string("a\0b\r", 4), 10, -1, "ab"},
  };
  for (const Case& c : cases) {
    harness::TempDrives drives;
    std::string line;
    auto result = harness::RunInProcess(drives.Options(c.keys), [&](Machine& pc) { line = harness::Str(pc.ReadLine(c.maxChars)); });
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
  }
}

TEST(MachineReadLine, EnterOnTheLastRowScrolls) {
  harness::TempDrives drives;
  auto result = harness::RunInProcess(drives.Options("hello\r"), [&](Machine& pc) {
    Fill(pc, 0, 0, 80, 'T', 0x4F);
    Fill(pc, 0, 24, 80, ' ', 0x1F);
    SetCursor(pc, 0, 24);
    pc.ReadLine(20);
  });
  EXPECT_EQ(result.rows[23], "hello");
  EXPECT_EQ(result.AttrAt(0, 23), 0x1F);
  EXPECT_EQ(result.rows[24], "");
  EXPECT_EQ(result.AttrAt(0, 24), 0x07);
  EXPECT_EQ(result.rows[0], "");  // the top row went up and out
  EXPECT_EQ(result.cursorRow, 24);
  EXPECT_EQ(result.cursorColumn, 0);
}

TEST(MachineOutput, StandardOutputIsATeletypeAtTheCursor) {
  harness::TempDrives drives;
  auto result = harness::RunInProcess(drives.Options(), [&](Machine& pc) {
    Fill(pc, 0, 24, 80, '.', 0x0C);
    SetCursor(pc, 78, 23);
    pc.WriteStandardOutput("Runtime error 2 at 0000:0000.\r\n");
    EXPECT_EQ(pc.video.cursorLocation, 24 * 80);  // the hardware cursor went along
  });
  EXPECT_EQ(result.rows[22].substr(78), "Ru");
  EXPECT_EQ(result.rows[23].substr(0, 28), "ntime error 2 at 0000:0000.." );
  EXPECT_EQ(result.AttrAt(5, 23), 0x0C);
  EXPECT_EQ(result.rows[24], "");
  EXPECT_EQ(result.cursorRow, 24);
}

TEST(MachineExit, TraceAndFinalScreen) {
  harness::TempDrives drives;
  auto options = drives.Options("ab");
  options.tracePath = drives.root + "/trace.txt";
  std::string printed;
  options.finalScreen = [&printed](const std::string& text) { printed += text; };
  auto result = harness::RunInProcess(std::move(options), [](Machine& pc) {
    pc.WriteStandardOutput("Premi\x8Are  \r\n");  // cp437
    pc.ReadKey();
    pc.WriteStandardOutput("\xDB\xB0 fin");
    pc.ReadKey();
    pc.ReadKey();  // no key left: Exit(255)
  });
  EXPECT_EQ(result.exitCode, 255);
  std::string screen1 = "Première\n" + std::string(24, '\n');
  std::string screen2 = "Première\n█░ fin\n" + std::string(23, '\n');
  EXPECT_EQ(drives.ReadFile("trace.txt"), screen1 + "----\n" + screen2 + "----\n" + screen2 + "----\n");
  EXPECT_EQ(printed, screen2);
  EXPECT_EQ(harness::ScreenText(platform::Video{}), std::string(25, '\n'));  // 00h draws blank
}

// A frontend that is seen live, as a terminal is (unless `shown` is false), but draws nowhere,
// on a clock of its own that only its sleeps move.
class ShownFrontend final : public platform::Frontend {
 public:
  platform::KeyPoll NextKey(bool, platform::Keystroke&) override {
    ++polls;
    return platform::KeyPoll::kEnd;
  }
  void Draw(const platform::Video&, std::string_view) override { ++draws; }
  void Finish(const platform::Video&) override {}
  std::uint64_t NowMicros() override { return fakeMicros; }
  void SleepUntil(std::uint64_t micros) override {
    ++sleeps;
    fakeMicros = std::max(fakeMicros, micros);
  }
  bool Shows() const override { return shown; }
  int draws = 0;
  int polls = 0;
  int sleeps = 0;
  std::uint64_t fakeMicros = 1000000;
  bool shown = true;
};

// 2000 keys pasted at a prompt that shows a text for two refreshes after each key: the keys
// typed ahead are answered without a pause or a frame each, and the last screen is drawn.
class PastedKeysFrontend final : public platform::Frontend {
 public:
  platform::KeyPoll NextKey(bool wait, platform::Keystroke& key) override {
    if (left == 0) return wait ? platform::KeyPoll::kEnd : platform::KeyPoll::kNone;
    --left;
    key = platform::Keystroke{'x', 0x2D};
    return platform::KeyPoll::kKey;
  }
  void Draw(const platform::Video&, std::string_view) override { ++draws; }
  void Finish(const platform::Video&) override {}
  void SleepUntil(std::uint64_t) override { ++pauses; }
  int left = 2000;
  int draws = 0;
  int pauses = 0;
};

TEST(MachineKeys, PastedKeysAreAnsweredWithoutAPauseOrAFrameEach) {
  harness::TempDrives drives;
  auto options = drives.Options();
  auto pasted = std::make_unique<PastedKeysFrontend>();
  PastedKeysFrontend* frontend = pasted.get();
  options.frontend = std::move(pasted);
  Machine pc(std::move(options));
  for (int key = 0; key < 2000; ++key) {
    pc.ReadKey();
    pc.video.memory[0] = 'L';  // "- Lit la disquette -", shown for two refreshes, then erased
    pc.WaitRetrace();
    pc.WaitRetrace();
    pc.video.memory[0] = ' ';
  }
  // Only the last key, with nothing typed after it, is followed by its two refreshes (two a
  // key would take 57 s).
  EXPECT_EQ(frontend->pauses, 2);
  EXPECT_LE(frontend->draws, 40);
  EXPECT_EQ(frontend->left, 0);
}

// A copy loop asks for a key after every block: a seen terminal is asked at most every 2 ms.
TEST(MachineKeys, ASeenTerminalIsPolledAtMostEveryTwoMilliseconds) {
  harness::TempDrives drives;
  auto options = drives.Options();
  auto shown = std::make_unique<ShownFrontend>();
  ShownFrontend* frontend = shown.get();
  options.frontend = std::move(shown);
  Machine pc(std::move(options));
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(pc.KeyAvailable());
  EXPECT_EQ(frontend->polls, 1);
  frontend->fakeMicros += 2000;
  EXPECT_FALSE(pc.KeyAvailable());
  EXPECT_EQ(frontend->polls, 2);
}

// A floppy swapped while the key that answers the prompt is already typed: taking that key makes
// the drive look at its medium again, as taking a key the program waited for does. The first key
// is waited for, the second found typed ahead (a poll of the copy loop saw it).
TEST(MachineKeys, AFloppySwappedBeforeAKeyTypedAheadIsSeenWhenTheKeyIsTaken) {
  FAT12_SKIP_UNLESS_TOOLS();
  fat12_test::Images images;
  struct Case {
    const char* name;
    std::function<void(const std::string& medium, const std::string& file)> put;  // a floppy with `file` on it
  };
  const Case cases[] = {
      {"image",
       [&](const std::string& medium, const std::string& file) {
         images.Blank(medium);
         fat12_test::WriteAll(images.Path("content"), "floppy");
         ASSERT_EQ(fat12_test::Mtools("mcopy", images.Path(medium), fat12_test::Quoted(images.Path("content")) + " ::" + file).status, 0);
       }},
      {"folder",
       [&](const std::string& medium, const std::string& file) {
         std::filesystem::create_directory(images.Path(medium));
         fat12_test::WriteAll(images.Path(medium) + "/" + file, "floppy");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string drive = std::string(c.name) + ".drive";
    c.put(drive, "F.TXT");
    c.put(std::string(c.name) + ".second", "S.TXT");
    harness::TempDrives drives;
    auto options = drives.Options("ab");
    options.dos.environment.erase("TRONSEK_FLOPPIES");
    options.dos.environment["TRONSEK_DRIVE_A"] = images.Path(drive);
    Machine pc(std::move(options));
    platform::Dos& dos = platform::HostDos(pc);
    platform::Handle h = platform::kNoHandle;
    EXPECT_EQ(pc.ReadKey().character, 'a');
    ASSERT_EQ(dos.Open("A:\\F.TXT", platform::kReadOnly, h), 0);
    EXPECT_EQ(dos.Close(h), 0);
    EXPECT_EQ(dos.Open("A:\\S.TXT", platform::kReadOnly, h), 2);
    ASSERT_TRUE(pc.KeyAvailable());
    std::filesystem::rename(images.Path(drive), images.Path(std::string(c.name) + ".first"));
    std::filesystem::rename(images.Path(std::string(c.name) + ".second"), images.Path(drive));
    EXPECT_EQ(pc.ReadKey().character, 'b');
    ASSERT_EQ(dos.Open("A:\\S.TXT", platform::kReadOnly, h), 0) << "the floppy put in is seen";
    EXPECT_EQ(dos.Close(h), 0);
    EXPECT_EQ(dos.Open("A:\\F.TXT", platform::kReadOnly, h), 2);
  }
}

// The retrace wait and the ticks on the frontend's clock: each wait ends at the start of the next
// 1/70 s step, wherever in a step it began.
TEST(MachineTime, TicksAndRetrace) {
  harness::TempDrives drives;
  struct Case {
    std::uint64_t start;  // µs
  };
  const Case cases[] = {{1000000}, {1000001}, {1014285}, {1014286}, {1007000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    auto shownOptions = drives.Options();
    auto shown = std::make_unique<ShownFrontend>();
    ShownFrontend* frontend = shown.get();
    frontend->fakeMicros = c.start;
    shownOptions.frontend = std::move(shown);
    Machine pc(std::move(shownOptions));
    std::uint32_t first = pc.Ticks();
    std::uint64_t step = c.start * 70 / 1000000;
    for (int i = 0; i < 14; ++i) pc.WaitRetrace();  // 14 steps of 1/70 s: 0.2 s
    EXPECT_EQ(frontend->sleeps, 14);
    EXPECT_EQ(frontend->fakeMicros * 70 / 1000000, step + 14);  // in the 14th step after
    EXPECT_EQ(frontend->fakeMicros, ((step + 14) * 1000000 + 69) / 70);  // at its start
    EXPECT_GE(frontend->draws, 1);  // what the pause is for is on the screen
    std::uint32_t ticks = pc.Ticks() - first;
    EXPECT_GE(ticks, 3u);  // 0.2 s at 18.2 a second
    EXPECT_LE(ticks, 4u);
  }

  // Headless, nobody sees a refresh: no wait.
  auto unseenOptions = drives.Options();
  auto unseen = std::make_unique<ShownFrontend>();
  ShownFrontend* frontend = unseen.get();
  frontend->shown = false;
  unseenOptions.frontend = std::move(unseen);
  Machine headless(std::move(unseenOptions));
  for (int i = 0; i < 70; ++i) headless.WaitRetrace();
  EXPECT_EQ(frontend->sleeps, 0);
  EXPECT_EQ(frontend->draws, 0);
  // As the stand-in for a script or a pipe is.
  EXPECT_FALSE(platform::HeadlessFrontend(std::make_unique<platform::StringByteSource>(""), nullptr).Shows());

  auto options = drives.Options();
  options.ticks = [] { return 1234u; };
  options.freeMemory = 65535;
  Machine fake(std::move(options));
  EXPECT_EQ(fake.Ticks(), 1234u);
  EXPECT_EQ(fake.FreeMemory(), 65535u);
}

// Blocks moved through the copy buffer into two files in turn, with a read back of one of them
// and the buffer released while bytes are still carried for a file: each file gets its own
// bytes, the buffer's sum is that of the block just read, and a file closed on a fixed disk
// keeps no space reserved past its end.
TEST(MachineCopyBuffer, CarriedBytesOfEveryFileSurviveTheBlocksReadAfterThem) {
  harness::TempDrives drives;
  // Long enough for space to be reserved ahead of A, whose end falls inside that space.
  std::string source(304 * 65535 + 1234, '\0');
  unsigned seed = 9;
  for (char& c : source) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  drives.WriteFile("c/work/IN.BIN", source);
  Machine pc(drives.Options());
  platform::Dos& dos = pc.dos();
  platform::CopyBuffer buffer = pc.AllocateCopyBuffer(65535);
  platform::Handle in = platform::kNoHandle, a = platform::kNoHandle, b = platform::kNoHandle;
  ASSERT_EQ(dos.Open("IN.BIN", platform::kReadOnly, in), 0);
  ASSERT_EQ(dos.Create("A.BIN", a), 0);
  ASSERT_EQ(dos.Create("B.BIN", b), 0);
  std::string toA, toB;
  std::size_t at = 0;
  for (int block = 0; at < source.size(); ++block) {
    std::uint16_t done = 0, written = 0;
    ASSERT_EQ(dos.Read(in, buffer, 65535, done), 0);
    ASSERT_GT(done, 0);
    EXPECT_EQ(pc.CopyBufferCrc32c(0, buffer, done), platform::Crc32c(0, source.data() + at, done));
    // Runs of blocks to one file, then the other, as a cut writes a slice, then the next.
    const bool first = block % 7 < 4;
    ASSERT_EQ(dos.Write(first ? a : b, buffer, done, written), 0);
    (first ? toA : toB).append(source, at, done);
    at += done;
    if (block == 20) {
      // A's bytes read back through the buffer: what was carried for it is in the file first.
      std::int32_t end = 0;
      ASSERT_EQ(dos.Position(a, end), 0);
      ASSERT_EQ(dos.Seek(a, 0), 0);
      ASSERT_EQ(dos.Read(a, buffer, 65535, done), 0);
      EXPECT_EQ(pc.CopyBufferCrc32c(0, buffer, done), platform::Crc32c(0, toA.data(), done));
      ASSERT_EQ(dos.Seek(a, end), 0);
    }
  }
  pc.ReleaseCopyBuffer(buffer);  // B's last bytes are still carried
  EXPECT_EQ(dos.Close(a), 0);
  EXPECT_EQ(dos.Close(b), 0);
  EXPECT_EQ(dos.Close(in), 0);
  EXPECT_TRUE(drives.ReadFile("c/work/A.BIN") == toA);
  EXPECT_TRUE(drives.ReadFile("c/work/B.BIN") == toB);
  struct stat st {};
  ASSERT_EQ(::stat((drives.workDir + "/A.BIN").c_str(), &st), 0);
  EXPECT_LE(st.st_blocks * 512, (st.st_size + 65535) / 65536 * 65536) << "space reserved past the end";
}

// A file cut through the copy buffer and read back through it right after (as a slice is copied
// onto its floppy) gives what the host file holds, whatever happened to the file or to the
// buffer in between: the bytes the buffer still holds are only as good as the file left alone.
TEST(MachineCopyBuffer, AFileReadBackAfterItsCutGivesWhatItHoldsWhateverCameBetween) {
  struct Case {
    const char* name;
    void (*between)(platform::Dos&, platform::CopyBuffer&, const std::string& hostPath);
    std::int32_t readFrom;
  };
  auto changeByHand = [](platform::Dos&, platform::CopyBuffer&, const std::string& hostPath) {
    std::fstream file(hostPath, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(70000);
    file.write("changed by another program", 26);
  };
  auto writeThroughDos = [](platform::Dos& dos, platform::CopyBuffer&, const std::string&) {
    platform::Handle h = platform::kNoHandle;
    std::uint16_t done = 0;
    ASSERT_EQ(dos.Open("SLICE.000", platform::kReadWrite, h), 0);
    ASSERT_EQ(dos.Seek(h, 131000), 0);
    ASSERT_EQ(dos.Write(h, "written again", 13, done), 0);
    ASSERT_EQ(dos.Close(h), 0);
  };
  auto replaceFile = [](platform::Dos& dos, platform::CopyBuffer&, const std::string&) {
    platform::Handle h = platform::kNoHandle;
    std::uint16_t done = 0;
    ASSERT_EQ(dos.Delete("SLICE.000"), 0);
    ASSERT_EQ(dos.CreateNew("SLICE.000", h), 0);
    ASSERT_EQ(dos.Write(h, "another file", 12, done), 0);
    ASSERT_EQ(dos.Close(h), 0);
  };
  auto otherBlocksRead = [](platform::Dos& dos, platform::CopyBuffer& buffer, const std::string&) {
    platform::Handle h = platform::kNoHandle;
    std::uint16_t done = 0;
    ASSERT_EQ(dos.Open("OTHER.BIN", platform::kReadOnly, h), 0);
    while (dos.Read(h, buffer, 65535, done) == 0 && done > 0) {
    }
    ASSERT_EQ(dos.Close(h), 0);
  };
  using Between = void (*)(platform::Dos&, platform::CopyBuffer&, const std::string&);
  const Between nothingBetween = [](platform::Dos&, platform::CopyBuffer&, const std::string&) {};
  const Case cases[] = {
      {"left alone", nothingBetween, 0},
      {"left alone, read from its middle", nothingBetween, 200001},
      {"changed by another program", changeByHand, 0},
      {"written again through another handle", writeThroughDos, 0},
      {"deleted and made again", replaceFile, 0},
      {"other blocks read into the buffer", otherBlocksRead, 0},
  };
  std::string source(1457664 + 5000, '\0');
  unsigned seed = 5;
  for (char& c : source) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::TempDrives drives;
    drives.WriteFile("c/work/IN.BIN", source);
    drives.WriteFile("c/work/OTHER.BIN", source.substr(0, 400000));
    Machine pc(drives.Options());
    platform::Dos& dos = pc.dos();
    platform::CopyBuffer buffer = pc.AllocateCopyBuffer(65535);
    platform::Handle in = platform::kNoHandle, slice = platform::kNoHandle, copy = platform::kNoHandle;
    std::uint16_t done = 0, written = 0;
    // The slice: a floppy's worth from the file's second block on, written as it is read.
    ASSERT_EQ(dos.Open("IN.BIN", platform::kReadOnly, in), 0);
    ASSERT_EQ(dos.Seek(in, 4000), 0);
    ASSERT_EQ(dos.Create("SLICE.000", slice), 0);
    for (std::int32_t left = 1457664; left > 0; left -= done) {
      ASSERT_EQ(dos.Read(in, buffer, static_cast<std::uint16_t>(std::min(left, 65535)), done), 0);
      ASSERT_EQ(dos.Write(slice, buffer, done, written), 0);
    }
    ASSERT_EQ(dos.Close(slice), 0);
    c.between(dos, buffer, drives.workDir + "/SLICE.000");

    ASSERT_EQ(dos.Open("SLICE.000", platform::kReadOnly, slice), 0);
    ASSERT_EQ(dos.Seek(slice, c.readFrom), 0);
    ASSERT_EQ(dos.Create("COPY.BIN", copy), 0);
    while (dos.Read(slice, buffer, 65535, done) == 0 && done > 0) {
      ASSERT_EQ(dos.Write(copy, buffer, done, written), 0);
    }
    std::int32_t end = 0;
    ASSERT_EQ(dos.Position(slice, end), 0);
    EXPECT_EQ(dos.Close(copy), 0);
    EXPECT_EQ(dos.Close(slice), 0);
    EXPECT_EQ(dos.Close(in), 0);
    const std::string held = drives.ReadFile("c/work/SLICE.000");
    EXPECT_EQ(end, static_cast<std::int32_t>(held.size()));
    EXPECT_TRUE(drives.ReadFile("c/work/COPY.BIN") == held.substr(std::min<std::size_t>(held.size(), c.readFrom)));
    if (c.between == nothingBetween) {
      EXPECT_TRUE(held == source.substr(4000, 1457664));
    }
  }
}

TEST(MachineCopyBuffer, CarriesBytesBetweenFilesAndNeverPastItsSize) {
  harness::TempDrives drives;
  drives.WriteFile("c/work/IN.BIN", "hello world");
  Machine pc(drives.Options());
  EXPECT_FALSE(pc.AllocateCopyBuffer(0).allocated());
  platform::CopyBuffer buffer = pc.AllocateCopyBuffer(5);
  ASSERT_TRUE(buffer.allocated());
  EXPECT_EQ(buffer.size(), 5);
  EXPECT_FALSE(pc.AllocateCopyBuffer(5).allocated());  // one at a time

  platform::Handle in = platform::kNoHandle, out = platform::kNoHandle;
  std::uint16_t done = 0;
  ASSERT_EQ(pc.dos().Open("IN.BIN", platform::kReadOnly, in), 0);
  EXPECT_EQ(pc.dos().Read(in, buffer, 11, done), 0);
  EXPECT_EQ(done, 5);  // a larger count is cut to the buffer
  ASSERT_EQ(pc.dos().Create("OUT.BIN", out), 0);
  EXPECT_EQ(pc.dos().Write(out, buffer, 11, done), 0);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(pc.dos().Close(in), 0);
  EXPECT_EQ(pc.dos().Close(out), 0);
  EXPECT_EQ(drives.ReadFile("c/work/OUT.BIN"), "hello");

  pc.ReleaseCopyBuffer(buffer);
  EXPECT_FALSE(buffer.allocated());
  pc.ReleaseCopyBuffer(buffer);  // twice is harmless
  EXPECT_TRUE(pc.AllocateCopyBuffer(5).allocated());
}

}  // namespace
