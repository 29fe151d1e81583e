// Stops at random blocks of a join of 64 KiB blocks, each saved in a record and resumed: the
// rebuilt file is the original every time, and at the moment the record is written the
// destination file on the disk holds exactly the bytes it names.
#include <random>

#include "installer_fixture.h"

namespace installer_test {
namespace {

using platform::DosOp;

enum class Stop { kQuit, kReadRetry, kWriteRetry };

std::string Repeat(char key, std::size_t n) { return std::string(n, key); }

TEST_F(InstallerTest, ThirtyStopsAtRandomBlocksEachResumeToTheExactFile) {
  // Blocks of 65535 bytes: 5, 4 and 3 of them, the last one of each slice short.
  const std::vector<std::size_t> slices = {300000, 250001, 170000};
  std::mt19937 random(20261223);
  for (int trial = 0; trial < 30; ++trial) {
    const auto stop = static_cast<Stop>(trial % 3);
    const std::size_t slice = random() % slices.size();
    const std::size_t blocks = (slices[slice] + 65534) / 65535;
    const std::size_t block = random() % blocks;
    SCOPED_TRACE("trial " + std::to_string(trial) + ": slice " + std::to_string(slice) + ", block " +
                 std::to_string(block) + ", way " + std::to_string(trial % 3));
    std::filesystem::remove_all(Dest());
    data = TestData(1000000);
    MakeSet(slices);

    // To the floppy of the slice, then the stop; the installer's copy asks for floppy 1 again.
    std::string keys = std::string("C:\\DEST\r") + (stop == Stop::kQuit && slice == 0 ? "" : std::string(1, kQuiet));
    for (std::size_t n = 1; n <= slice; ++n) {
      keys += std::string(1, kF12) + " ";
      if (n < slice || stop != Stop::kQuit) keys += kQuiet;
    }
    keys += stop == Stop::kQuit ? Repeat('x', block) + kEscape + "O" : std::string(1, kEscape);
    keys += "O" + Repeat(kF11, slice) + (slice > 0 ? " " : "");

    // The target's writes of earlier slices come before this block's.
    std::size_t targetBlock = block;
    for (std::size_t n = 0; n < slice; ++n) targetBlock += (slices[n] + 65534) / 65535;
    const std::string sliceName = "ARCHIVE.00" + std::to_string(slice);
    int reads = 0, writes = 0;
    std::string onDiskAtRecord;
    bool recordMade = false;
    auto fault = [&](DosOp op, const std::string& path) {
      platform::FaultResult f;
      if (stop == Stop::kReadRetry && op == DosOp::kRead && path.ends_with(sliceName) &&
          ++reads == static_cast<int>(block) + 1) {
        f.shortCount = 100;
      }
      if (stop == Stop::kWriteRetry && op == DosOp::kWrite && path.ends_with("DEST/ARCHIVE.ZIP") &&
          ++writes == static_cast<int>(targetBlock) + 1) {
        f.shortCount = 1000;
      }
      if (op == DosOp::kCreate && path.ends_with("crash.crh")) {
        recordMade = true;
        onDiskAtRecord = DestFile("ARCHIVE.ZIP");
      }
      return f;
    };
    Outcome stopped = RunInstaller(Options(keys), 1, fault);
    ASSERT_EQ(stopped.result.exitCode, 0) << stopped.result.Text();
    ASSERT_TRUE(recordMade) << stopped.result.Text();
    const installer::InstallBackup record = Record();
    EXPECT_EQ(record.diskIndex, slice);
    EXPECT_EQ(record.sliceOpen, 1);
    std::size_t before = 0;
    for (std::size_t n = 0; n < slice; ++n) before += slices[n];
    const std::size_t moved = std::min<std::size_t>(slices[slice], (block + (stop == Stop::kQuit ? 1 : 0)) * 65535);
    EXPECT_EQ(record.sliceOffset, static_cast<std::int32_t>(moved));
    EXPECT_EQ(record.targetOffset, static_cast<std::int32_t>(before + moved));
    // The record names bytes that were on the disk when it was written, none beyond them.
    EXPECT_TRUE(onDiskAtRecord == data.substr(0, before + moved)) << onDiskAtRecord.size() << " bytes on the disk";

    // Resumed from the destination with floppy 1 in the drive: to the slice, then the rest.
    // Nothing typed until the first wait: a floppy key read by a poll during a copy would take
    // the floppy away under it.
    std::string resume(1, kQuiet);
    if (slice > 0) resume += Repeat(kF12, slice) + " " + kQuiet;
    for (std::size_t n = slice + 1; n < slices.size(); ++n) resume += std::string(1, kF12) + " " + kQuiet;
    resume += " ";
    Outcome done = RunInstaller(Options(resume, Dest()), 1);
    ASSERT_EQ(done.result.exitCode, 0) << done.result.Text();
    EXPECT_TRUE(DestFile("ARCHIVE.ZIP") == data) << "the rebuilt file differs";
    EXPECT_FALSE(DestHas("crash.crh"));
  }
}

}  // namespace
}  // namespace installer_test
