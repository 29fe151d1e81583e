// The headless key script: what a program sees of a script of key codes.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "support/harness.h"

namespace {

using platform::Keystroke;
using platform::Machine;

TEST(KeyScript, PauseByteHoldsKeysBackUntilTheNextWait) {
  harness::TempDrives drives;
  std::vector<int> seen;
  auto result = harness::RunInProcess(drives.Options(std::string("a\0b\xBB", 4)), [&](Machine& pc) {
    seen.push_back(pc.ReadKey().character);  // a
    // A polling loop sees nothing past the pause, however often it asks.
    for (int i = 0; i < 3; ++i) seen.push_back(pc.KeyAvailable() ? 1 : 0);
    Keystroke b = pc.ReadKey();
    seen.push_back(b.character);
    EXPECT_TRUE(pc.KeyAvailable());
    EXPECT_TRUE(pc.KeyAvailable());  // the waiting key stays in the buffer
    Keystroke f1 = pc.ReadKey();  // BBh: the key code of F1, as the programs read it
    seen.push_back(f1.character != 0 ? f1.character : f1.scan | 0x80);
    pc.ReadKey();  // nothing left: ends as on Ctrl-Break
  });
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(seen, (std::vector<int>{'a', 0, 0, 0, 'b', 0xBB}));
}

TEST(KeyScript, F11AndF12ReachTheProgramWithoutABox) {
  harness::TempDrives drives;
  platform::MachineOptions options = drives.Options("\x85\x86");
  options.dos.environment.erase("TRONSEK_FLOPPIES");
  options.dos.environment["TRONSEK_DRIVE_A"] = options.dos.environment["TRONSEK_DRIVE_C"];
  std::vector<int> scans;
  auto result = harness::RunInProcess(std::move(options), [&](Machine& pc) {
    ASSERT_EQ(platform::HostDos(pc).box(), nullptr);
    for (int i = 0; i < 2; ++i) scans.push_back(pc.ReadKey().scan);
    pc.Exit(0);
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(scans, (std::vector<int>{0x85, 0x86}));
}

TEST(KeyScript, EndOfKeysWhilePollingIsNotAnEnd) {
  harness::TempDrives drives;
  auto result = harness::RunInProcess(drives.Options(""), [](Machine& pc) {
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(pc.KeyAvailable());
    pc.Exit(3);
  });
  EXPECT_EQ(result.exitCode, 3);
}

}  // namespace
