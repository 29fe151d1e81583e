// The I/O result texts, the path and text helpers, the default extension and the slice counter.
#include <gtest/gtest.h>

#include "common/files/files.h"
#include "common/files/paths.h"
#include "support/harness.h"

namespace files {
namespace {

// Checks the small text helpers against tables of inputs and expected results: messages for I/O
// codes, splitting and trimming of paths, default extensions and slice numbers. The tests share no
// state and touch no disk. Some helpers return a new string and others change their argument, so
// the latter are given a copy or a local string. Texts with accents are converted to UTF-8 before
// comparison, which keeps failure messages readable.
TEST(IoErrorText, TableAndUnknownCodes) {
  struct Case {
    std::uint8_t code;
    ShortString text;
  };
  // The last six rows have no text of their own and fall back to a message carrying the number.
  // Several sit right beside a known code, such as 151 between 150 and 152.
  const Case cases[] = {
      {0, "Aucune erreur !"_t},
      {2, "Fichier introuvable"_t},
      {3, "Chemin ou partie du chemin introuvable"_t},
      {5, "Accès refusé (protection contre écriture, par exemple)"_t},
      {8, "Mémoire insuffisante (pour charger le fichier en mémoire)"_t},
      {15, "L'unité de disque indiquée est incorrecte"_t},
      {16, "Suppression du répertoire courant interdite"_t},
      {18, "Plus de fichier (Recherche terminée)"_t},
      {100, "Lecture dans un fichier hors de ses limites"_t},
      {150, "Fichier déjà ouvert (par une application Windows ?)"_t},
      {152, "Unité de disque non prête ou occupée (aucun CD-Rom dans le lecteur?)"_t},
      {160, "Erreur d'écriture (support physique endomagé)"_t},
      {161, "Erreur de lecture (support physique endomagé)"_t},
      {162, "Lecteur (de disquette) occupé ou inaccessible"_t},
      {1, "Erreur inconnue (=1)"_t},
      {4, "Erreur inconnue (=4)"_t},
      {101, "Erreur inconnue (=101)"_t},
      {103, "Erreur inconnue (=103)"_t},
      {151, "Erreur inconnue (=151)"_t},
      {255, "Erreur inconnue (=255)"_t},
  };
  for (const auto& c : cases) EXPECT_EQ(harness::Utf8(IoErrorText(c.code)), harness::Utf8(c.text)) << "code " << int{c.code};
  // Accented letters count as one byte each in a ShortString. The same text would take 71 bytes in
  // UTF-8.
  EXPECT_EQ(IoErrorText(152).length(), 68);  // the longest, still within a report's 76
}

TEST(Paths, SplitAtLastBackslashAndFirstDot) {
  struct Case {
    ShortString path, directory, name, stripped;
  };
  // DirectoryPart drops the backslash it splits at, so C:\ARCHIVE.ZIP gives "C:", and of a doubled
  // backslash one remains. StripExtension looks for the first dot in the whole path, directories
  // included: C:\V1.0\ARCHIVE.ZIP is cut to C:\V1.
  const Case cases[] = {
      {"C:\\DONNEES\\ARCHIVE.ZIP"_t, "C:\\DONNEES"_t, "ARCHIVE.ZIP"_t, "C:\\DONNEES\\ARCHIVE"_t},
      {"C:\\ARCHIVE.ZIP"_t, "C:"_t, "ARCHIVE.ZIP"_t, "C:\\ARCHIVE"_t},
      {"ARCHIVE.ZIP"_t, ""_t, "ARCHIVE.ZIP"_t, "ARCHIVE"_t},
      {"C:\\DONNEES\\"_t, "C:\\DONNEES"_t, ""_t, "C:\\DONNEES\\"_t},
      {"C:\\A\\\\B.TXT"_t, "C:\\A\\"_t, "B.TXT"_t, "C:\\A\\\\B"_t},
      {"ARCHIVE.TAR.GZ"_t, ""_t, "ARCHIVE.TAR.GZ"_t, "ARCHIVE"_t},
      {".PROFILE"_t, ""_t, ".PROFILE"_t, ""_t},
      {"C:\\V1.0\\ARCHIVE.ZIP"_t, "C:\\V1.0"_t, "ARCHIVE.ZIP"_t, "C:\\V1"_t},
      {""_t, ""_t, ""_t, ""_t},
      // A drive-relative path: the name never carries the drive.
      {"C:ARCHIVE.ZIP"_t, "C:"_t, "ARCHIVE.ZIP"_t, "C:ARCHIVE"_t},
      {"C:"_t, "C:"_t, ""_t, "C:"_t},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(harness::Utf8(c.path));
    EXPECT_EQ(harness::Utf8(DirectoryPart(c.path)), harness::Utf8(c.directory));
    EXPECT_EQ(harness::Utf8(NamePart(c.path)), harness::Utf8(c.name));
    EXPECT_EQ(harness::Utf8(StripExtension(c.path)), harness::Utf8(c.stripped));
  }
}

TEST(Paths, TrimBlanksAndUpperCase) {
  struct Case {
    std::string in, trimmed;
  };
  // Space, tab, zero and FFh count as blanks, but only at the ends: the tab between the two words
  // stays. The explicit lengths keep the zero bytes in the strings. The 10 of the first row also
  // takes in the literal's closing zero.
  const Case cases[] = {
      {std::string(" \t\0\xFF  \xFF\0\t", 10), ""},
      {std::string("\0 \tdeux\tmots \xFF", 14), "deux\tmots"},
      {"  C:\\JEUX\\  ", "C:\\JEUX\\"},
      {"x", "x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    ShortString text(c.in);
    TrimBlanks(text);
    EXPECT_EQ(harness::Str(text), c.trimmed) << c.in;
  }

  // The opening brace comes right after z in the character table, so a range one too wide would
  // change it.
  ShortString path = "c:\\données~{z}az"_t;
  UpperCase(path);
  EXPECT_EQ(harness::Utf8(path), "C:\\DONNéES~{Z}AZ");  // only a-z change; é and the braces stay
}

TEST(Paths, AddDefaultExtension) {
  struct Case {
    ShortString name, extension, result;
  };
  // Only a dot after the last backslash counts as an extension, and a name that has one is left
  // alone, even if nothing follows the dot. An empty extension still adds the dot.
  const Case cases[] = {
      {"C:\\V1.0\\LISEZMOI"_t, "tdx"_t, "C:\\V1.0\\LISEZMOI.tdx"_t},  // a dot in a directory is no extension
      {"install.tdx"_t, "tdx"_t, "install.tdx"_t},
      {"INSTALL"_t, ".tdx"_t, "INSTALL.tdx"_t},  // the dot is not doubled
      {"INSTALL."_t, "tdx"_t, "INSTALL."_t},
      {"INSTALL"_t, ""_t, "INSTALL."_t},
      {"C:\\DONNEES\\LISEZMOI"_t, ""_t, "C:\\DONNEES\\LISEZMOI."_t},
      {"INSTALL"_t, "tdxyz"_t, "INSTALL.tdxy"_t},  // four characters of the extension count
      {"INSTALL"_t, "..ab"_t, "INSTALL..ab"_t},
  };
  for (const auto& c : cases) {
    ShortString name = c.name;
    AddDefaultExtension(name, c.extension);
    EXPECT_EQ(harness::Utf8(name), harness::Utf8(c.result)) << harness::Utf8(c.name) << " + " << harness::Utf8(c.extension);
  }

  // 253 characters plus ".tdx" would make 257. The result is cut at the 255 a ShortString can
  // hold, so only ".t" is added.
  ShortString full(std::string(253, 'A'));
  AddDefaultExtension(full, "tdx"_t);
  EXPECT_EQ(full.length(), 255);
  EXPECT_EQ(full.view().substr(252), "A.t");
}

TEST(Paths, SliceCounter) {
  // Three digits is a minimum width, not a limit: smaller numbers are padded with zeros, and from
  // 1000 on the text grows instead of wrapping or being cut.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "000"}, {9, "009"}, {12, "012"}, {255, "255"}, {999, "999"}, {1000, "1000"}, {123456, "123456"}};
  for (const auto& [index, text] : cases) EXPECT_EQ(harness::Str(SliceCounter(index)), text);
}

}  // namespace
}  // namespace files
