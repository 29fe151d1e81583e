// The drive table from the environment: what is accepted, and one clear line for what is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dos_fixture.h"
#include "platform/linux/drives/host_file.h"

namespace {

TEST(DosSetup, WrongSettingsNameTheirVariable) {
  dos_test::DosWorld world;
  world.temp.WriteFile("afile", "x");
  world.temp.WriteFile("dir/.keep", "");
  struct Case {
    std::map<std::string, std::string> changes;  // "" removes the variable
    std::vector<std::string> named;             // must all appear in the error
  };
  const Case cases[] = {
      {{{"TRONSEK_DRIVE_D", "relative/x"}}, {"TRONSEK_DRIVE_D"}},
      {{{"TRONSEK_DRIVE_D", world.Host("missing")}}, {"TRONSEK_DRIVE_D", world.Host("missing")}},
      {{{"TRONSEK_DRIVE_D", world.Host("afile")}}, {"TRONSEK_DRIVE_D"}},
      {{{"TRONSEK_DRIVE_C", "c"}}, {"TRONSEK_DRIVE_C"}},
      {{{"TRONSEK_DRIVE_CC", world.Host("dir")}}, {"TRONSEK_DRIVE_CC"}},
      {{{"TRONSEK_DRIVE_A", world.Host("dir")}}, {"TRONSEK_DRIVE_A", "TRONSEK_FLOPPIES"}},
      {{{"TRONSEK_FLOPPIES", "floppies"}}, {"TRONSEK_FLOPPIES"}},
      {{{"TRONSEK_FLOPPIES", world.Host("afile/box")}}, {"TRONSEK_FLOPPIES"}},
      {{{"TRONSEK_FLOPPIES", ""}, {"HOME", ""}}, {"HOME"}},
      {{{"TRONSEK_FLOPPIES", ""}, {"XDG_DATA_HOME", world.Host("afile")}}, {"XDG_DATA_HOME"}},
  };
  for (const Case& c : cases) {
    platform::DosConfig config = world.Config();
    for (const auto& [name, value] : c.changes) {
      if (value.empty()) {
        config.environment.erase(name);
      } else {
        config.environment[name] = value;
      }
    }
    platform::LinuxDos dos(config);
    SCOPED_TRACE(c.named.front());
    ASSERT_NE(dos.setupError(), "");
    EXPECT_EQ(dos.setupError().find('\n'), std::string::npos);
    for (const std::string& part : c.named) EXPECT_NE(dos.setupError().find(part), std::string::npos) << dos.setupError();
    // Still a usable object: the services answer instead of crashing.
    platform::Handle h = platform::kNoHandle;
    EXPECT_NE(dos.Open("A:\\X", 0, h), 0);
    EXPECT_EQ(dos.FreeSpace('A'), -1);
  }
}

TEST(DosSetup, DefaultsWithoutSettings) {
  dos_test::DosWorld world;
  platform::DosConfig config;
  config.environment = {{"HOME", world.Host("home")}, {"XDG_DATA_HOME", "relative"}};
  config.hostWorkingDirectory = world.Host("c/work");
  platform::LinuxDos dos(config);
  ASSERT_EQ(dos.setupError(), "");
  // C: is the host root, the working directory gives its current directory.
  EXPECT_EQ(dos.HostPath("C:\\etc"), "/etc");
  ShortString current;
  EXPECT_EQ(dos.CurrentDirectory('C', current), 0);
  // The temporary folder's long name is shown by its alias, which leads back to it.
  EXPECT_EQ(harness::Str(current).find("tronsek-test"), std::string::npos) << harness::Str(current);
  EXPECT_EQ(dos.HostPath(current.view()), platform::host::RealPath(world.Host("c/work")));  // as getcwd gives it
  // A relative XDG_DATA_HOME is ignored: the box lies under HOME.
  ASSERT_NE(dos.box(), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(world.Host("home/.local/share/tronsek/floppies/disk001")));

  config.environment["XDG_DATA_HOME"] = world.Host("xdg");
  platform::LinuxDos withXdg(config);
  ASSERT_EQ(withXdg.setupError(), "");
  EXPECT_EQ(withXdg.HostPath("A:\\"), world.Host("xdg/tronsek/floppies/disk001"));
}

}  // namespace
