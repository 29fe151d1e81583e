#pragma once
// A machine on temporary drives with the console and file libraries over it, and a way to read
// back what a run left on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/console/console.h"
#include "common/files/files.h"
#include "support/harness.h"

namespace files {

class FilesFixture : public ::testing::Test {
 protected:
  harness::TempDrives drives;
  platform::Machine pc{drives.Options()};
  console::Console con{pc};
  Files files{pc, con};

  // The access mode each file had when it was closed, in the order of the closings: what it was
  // opened with. Kept from the moment of the call.
  std::vector<int> closedAccess;
  void WatchClosings() {
    platform::HostDos(pc).faultHook = [this](platform::DosOp op, const std::string& hostPath) {
      if (op == platform::DosOp::kClose) closedAccess.push_back(harness::HostOpenAccess(hostPath));
      return platform::FaultResult{};
    };
  }

  // Runs `step` and returns what it left: the exit code (-1 when it returned) and the screen.
  harness::RunResult Run(const std::function<void()>& step) {
    return harness::RunOn(pc, [&](platform::Machine&) { step(); });
  }

  // The attributes of a row as runs "attr*count", e.g. "0C*18 07*62".
  static std::string AttributeRuns(const harness::RunResult& result, std::size_t row) {
    std::string runs;
    std::size_t column = 0;
    while (column < platform::Video::kColumns) {
      std::uint8_t attr = result.AttrAt(column, row);
      std::size_t count = 0;
      while (column < platform::Video::kColumns && result.AttrAt(column, row) == attr) ++column, ++count;
      char run[16];
      std::snprintf(run, sizeof run, "%s%02X*%zu", runs.empty() ? "" : " ", attr, count);
      runs += run;
    }
    return runs;
  }
};

}  // namespace files
