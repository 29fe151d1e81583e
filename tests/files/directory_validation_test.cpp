// Every rule of the destination check, in the order in which it decides.
#include <gtest/gtest.h>

#include "common/files/directory_validation.h"
#include "support/harness.h"

namespace files {
namespace {

TEST(ValidateDirectory, Cases) {
  const ShortString ok;
  const ShortString empty = "Aucun répertoire spécifié"_t;
  const ShortString form = "Doit être de la forme : 'C:\\Rep1\\Rep2\\Rep3'"_t;
  const ShortString tooLong = "Un répertoire ne doit pas avoir plus de 8 caractères"_t;
  const ShortString stemTooLong = "Répertoire avec extension ne doit pas avoir plus de 8 caractères"_t;
  const ShortString extensionTooLong = "L'extension d'un répertoire ne doit avoir plus de 3 caractères"_t;
  auto badChar = [](const ShortString& ch) { return "Caractère incorrecte : '"_t + ch + "'"_t; };

  struct Case {
    ShortString path, reason;
  };
  const Case cases[] = {
      {""_t, empty},
      {" \t  "_t, empty},
      {"C:\\"_t, ok},
      {"c:\\jeux\\"_t, ok},
      {"  C:\\JEUX\\ \t"_t, ok},
      {"C:\\PROGRA~1\\"_t, ok},
      {"C:JEUX\\"_t, form},
      {"\\JEUX\\"_t, form},
      {"C:"_t, form},
      {"C"_t, form},
      {"1:\\JEUX\\"_t, ok},
      {"C:\\MES JEUX\\"_t, badChar(" "_t)},
      {"C:\\JEUX_2\\"_t, badChar("_"_t)},
      {"C:\\TÉLÉ\\"_t, badChar("É"_t)},
      {"c:\\télé\\"_t, badChar("é"_t)},  // accented letters stay lower case and are refused
      {"*:JEUX"_t, badChar("*"_t)},      // the character check comes before the form
      {"C:JEUX\\A B\\"_t, badChar(" "_t)},
      {"C:\\ABCDEFGH\\"_t, ok},
      {"C:\\ABCDEFGHI\\"_t, tooLong},
      {"C:\\PROGRAMMES\\"_t, tooLong},
      {"C:\\ABCDEFGHI.TXT\\"_t, stemTooLong},
      {"C:\\ABCDEFGH.TXT\\"_t, ok},
      {"C:\\JEUX.2000\\"_t, extensionTooLong},
      {"C:\\JEUX.200\\"_t, ok},
      {"C:\\A.B.D\\"_t, ok},  // only the first dot counts: the extension B.D has 3 characters
      {"C:\\A.B.DE\\"_t, extensionTooLong},
      {"C:\\.\\"_t, ok},
      {"C:\\JEUX\\\\DOS\\"_t, ok},
      {"C:\\A:B\\"_t, ok},
      {"C:\\JEUX\\PROGRAMMES\\"_t, tooLong},  // the second name is the one reported
      {"C:\\PROGRAMMES\\JEUX.2000\\"_t, tooLong},  // the first failing name decides
      // A last name without its closing backslash follows the same rules.
      {"C:\\JEUX"_t, ok},
      {"C:\\JEUX\\ABCDEFGH"_t, ok},
      {"C:\\JEUX\\ABCDEFGHI"_t, tooLong},
      {"C:\\JEUX.200"_t, ok},
      {"C:\\JEUX.2000"_t, extensionTooLong},
      {"C:\\ABCDEFGHI.TXT"_t, stemTooLong},
  };
  for (const auto& c : cases) EXPECT_EQ(harness::Utf8(ValidateDirectory(c.path)), harness::Utf8(c.reason)) << "path: " << harness::Utf8(c.path);

  ShortString typed = "  c:\\jeux\\ "_t;
  ValidateDirectory(typed);
  EXPECT_EQ(harness::Utf8(typed), "  c:\\jeux\\ ");  // works on its own copy
}

}  // namespace
}  // namespace files
