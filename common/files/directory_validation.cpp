// The check of a typed destination: a drive, ":\" and short DOS names, each closed by a backslash.
#include "common/files/directory_validation.h"

#include "common/files/paths.h"

namespace files {
namespace {

// The characters a destination may hold: . 0-9 : A-Z \ ~ (after upper-casing).
constexpr bool IsAllowed(std::uint8_t ch) {
  return ch == '.' || (ch >= '0' && ch <= ':') || (ch >= 'A' && ch <= 'Z') || ch == '\\' || ch == '~';
}

}  // namespace

ShortString ValidateDirectory(const ShortString& path) {
  ShortString rest = path;
  TrimBlanks(rest);
  UpperCase(rest);
  if (rest.empty()) return "Aucun répertoire spécifié"_k;

  for (std::size_t i = 0; i < rest.length(); ++i) {
    if (!IsAllowed(rest[i])) {
      ShortString reason = "Caractère incorrecte : '"_k;
      reason += rest[i];
      reason += '\'';
      return reason;
    }
  }

  // Any allowed character stands for the drive; what follows must be ":\".
  if (rest.length() < 3 || rest[1] != ':' || rest[2] != '\\') return "Doit être de la forme : 'C:\\Rep1\\Rep2\\Rep3'"_k;
  rest = rest.Sub(3);

  while (!rest.empty()) {
    // p and d count from 1, as positions in the component "NAME.EXT\"; a last name without its
    // closing backslash is measured as if it had one.
    std::size_t slash = rest.Find('\\');
    std::size_t p = slash == ShortString::npos ? rest.length() + 1 : slash + 1;
    std::size_t dot = rest.Left(p).Find('.');
    if (dot == ShortString::npos) {
      if (p > 9) return "Un répertoire ne doit pas avoir plus de 8 caractères"_k;
    } else {
      std::size_t d = dot + 1;
      if (d > 9) return "Répertoire avec extension ne doit pas avoir plus de 8 caractères"_k;
      if (p - d > 4) return "L'extension d'un répertoire ne doit avoir plus de 3 caractères"_k;
    }
    rest = rest.Sub(p);
  }
  return ShortString();
}

}  // namespace files
