// The screen that shows what is about to be installed: the title set into the band, and the
// destination line that takes the place of the prompt.
#include "installer_fixture.h"

namespace installer_test {
namespace {

std::string Repeat(const std::string& utf8, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += utf8;
  return out;
}

TEST_F(InstallerTest, TitleBandAndDestinationLine) {
  struct Case {
    std::string installName;
    std::size_t titleColumn;
    const char* typed;
  };
  const Case kCases[] = {
      {"", 31, "C:\\DEST\\"},                    // the shortest title, 17 characters
      {std::string(62, 'N'), 0, "  C:\\DEST\\ "},  // the longest, 79 characters
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.installName.size());
    std::filesystem::remove_all(Dest());
    std::filesystem::create_directories(Dest());
    MakeSet({10000, 20000});
    WriteScript(Script("ARCHIVE.ZIP", 30000, 2, c.installName));
    // The key script ends at the prompt for floppy 2.
    Outcome run = RunInstaller(Options(std::string(c.typed) + "\r" + kQuiet), 1);
    ASSERT_EQ(run.result.exitCode, 255);
    const auto& r = run.result;
    const std::size_t width = c.installName.size() + 17;
    const std::size_t after = 80 - c.titleColumn - width;
    EXPECT_EQ(r.rows[0], Repeat("═", c.titleColumn) + "╗ Installation " + c.installName + " ╔" + Repeat("═", after));
    EXPECT_EQ(r.rows[1], std::string(c.titleColumn, ' ') + "╚" + Repeat("═", width - 2) + "╝");
    EXPECT_EQ(r.AttrAt(0, 0), 0x7F);
    EXPECT_EQ(r.AttrAt(79, 0), 0x7F);
    EXPECT_EQ(r.AttrAt(c.titleColumn + width - 1, 1), 0x7F);
    EXPECT_EQ(r.AttrAt(c.titleColumn + width, 1), 0x07);
    EXPECT_EQ(r.rows[4], "[ Informations sur le fichier à installer ]");
    EXPECT_EQ(r.AttrAt(0, 4), 0x3F);
    // A typed closing backslash is not doubled; the line stands where the prompt was.
    EXPECT_EQ(r.rows[8], "Répertoire destination : C:\\DEST\\");
    EXPECT_EQ(r.AttrAt(25, 8), 0x0A);
    EXPECT_EQ(r.rows[9], "Cherche une sauvegarde d'installation échouée ... aucune");
  }
}

}  // namespace
}  // namespace installer_test
