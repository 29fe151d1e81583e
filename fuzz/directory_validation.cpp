// The destination check on arbitrary typed text: what it accepts has the form of a DOS path of
// short names, and blanks around the text or its case change nothing.
#include <cstdint>

#include "common/files/directory_validation.h"
#include "common/files/paths.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader input(data, size);
  const ShortString path(input.Rest());
  const ShortString reason = files::ValidateDirectory(path);

  ShortString tidy = path;
  files::TrimBlanks(tidy);
  files::UpperCase(tidy);
  FUZZ_CHECK(files::ValidateDirectory(tidy) == reason);
  // A reason fits on one screen row after its label.
  FUZZ_CHECK(reason.length() < 80);
  if (!reason.empty()) return 0;

  FUZZ_CHECK(tidy.length() >= 3 && tidy[1] == ':' && tidy[2] == '\\');
  // Each name between backslashes: at most 8 characters, then at most a dot and 3 more.
  std::size_t start = 3;
  while (start <= tidy.length()) {
    std::size_t end = start;
    while (end < tidy.length() && tidy[end] != '\\') ++end;
    ShortString component = tidy.Sub(start, end - start);
    std::size_t dot = component.Find('.');
    if (dot == ShortString::npos) {
      FUZZ_CHECK(component.length() <= 8);
    } else {
      FUZZ_CHECK(dot <= 8 && component.length() - dot - 1 <= 3);
    }
    for (std::size_t i = 0; i < component.length(); ++i) {
      std::uint8_t c = component[i];
      FUZZ_CHECK(c == '.' || c == '~' || (c >= '0' && c <= ':') || (c >= 'A' && c <= 'Z'));
    }
    start = end + 1;
  }
  return 0;
}
