// Files with long host names cut and installed again: the splitter announces the 8.3 name the
// floppies will carry, and the installer rebuilds the file under that name, then, checked against
// the sums that carry the original name, gives it its own name back.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/scripted_run.h"

namespace e2e {
namespace {

// The text after "Nom        : " on the information screen, up to the end of its line.
std::string AnnouncedName(const std::string& screen) {
  const std::string label = "Nom        : ";
  std::size_t at = screen.find(label);
  if (at == std::string::npos) return "";
  at += label.size();
  return screen.substr(at, screen.find_first_of(" \n", at) - at);
}

TEST(LongNames, EachFileIsCutUnderItsAliasAndInstalledUnderItsOwnName) {
  struct Case {
    const char* hostName;
    const char* announced;
  };
  const Case cases[] = {
      {"my_backup_archive.tar.gz", "MYBACK~1.GZ"},
      {"backup-2024.tar.gz", "BACKUP~1.GZ"},
      {"read me.txt", "README~1.TXT"},
      {"d\xC3\xA9j\xC3\xA0 vu.dat", "DEJAVU~1.DAT"},
      {"ARCHIVE.ZIP", "ARCHIVE.ZIP"},
  };
  unsigned seed = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostName);
    Sandbox sandbox;
    const std::string source = PatternBytes(1500000, ++seed);
    WriteHostFile(sandbox.data + "/" + c.hostName, source);
    std::string failure;
    {
      ProgramRun run(TRONSEK_BIN, {sandbox.data + "/" + c.hostName}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
      ASSERT_TRUE(run.WaitForScreen("Entrez le nom de l'installation")) << run.Output();
      EXPECT_EQ(AnnouncedName(run.LastScreen()), c.announced) << run.LastScreen();
      std::vector<Step> steps = {{"", "Essai\r"}, {"Ces informations sont-elles exactes ?", "\r"},
                                 {"Veuillez insérer la disquette n°1", "\r"},
                                 {"Veuillez insérer la disquette n°2", std::string(kF12) + "\r"}};
      ASSERT_TRUE(Drive(run, steps, failure)) << failure;
      ASSERT_EQ(run.Wait(), 0) << run.Output();
    }
    const std::string floppy1 = sandbox.box + "/disk001";
    ProgramRun run(floppy1 + "/install.exe", {}, floppy1, sandbox.Environment(), sandbox.scratch);
    ASSERT_TRUE(Drive(run,
                      {{"Entrez le répertoire destination", "C:\\DEST\\\r"},
                       {"Insérez le disquette numéro 2", std::string(kF12) + "\r"},
                       {"--- Enfoncez une touche pour quitter ---", "\r"}},
                      failure))
        << failure;
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    const bool aliased = std::string(c.hostName) != c.announced;
    EXPECT_FALSE(Holds(run.Output(), "Nom d'origine")) << run.Output();
    EXPECT_TRUE(ReadHostFile(sandbox.driveC + "/DEST/" + c.hostName) == source) << "not rebuilt as " << c.hostName;
    if (aliased) {
      EXPECT_FALSE(std::filesystem::exists(sandbox.driveC + "/DEST/" + c.announced));
    }
    EXPECT_TRUE(ReadHostFile(sandbox.data + "/" + c.hostName) == source) << "the cut file changed";
  }
}

}  // namespace
}  // namespace e2e
