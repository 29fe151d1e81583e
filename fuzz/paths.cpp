// The path and text helpers on arbitrary short strings: each keeps to what it promises, and the
// in-place ones are idempotent.
#include <cstdint>

#include "common/files/paths.h"
#include "fuzz/fuzz_check.h"

namespace {

bool IsBlank(std::uint8_t c) { return c == 0x00 || c == 0x09 || c == 0x20 || c == 0xFF; }

bool StartsWith(const ShortString& text, const ShortString& prefix) {
  return text.view().substr(0, prefix.length()) == prefix.view();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader input(data, size);
  const ShortString text(input.Counted());
  const ShortString extension(input.Rest());

  // DirectoryPart and NamePart cut at the last backslash and lose only that backslash; without
  // one, after the drive of a drive-relative path.
  ShortString directory = files::DirectoryPart(text);
  ShortString name = files::NamePart(text);
  if (text.FindLast('\\') == ShortString::npos) {
    const bool drive = text.length() >= 2 && text[1] == ':';
    FUZZ_CHECK(directory == (drive ? text.Left(2) : ShortString()) && directory + name == text);
  } else {
    FUZZ_CHECK(directory + ShortString("\\") + name == text);
    FUZZ_CHECK(name.Find('\\') == ShortString::npos);
  }

  // StripExtension: the text before its first dot.
  ShortString stem = files::StripExtension(text);
  FUZZ_CHECK(StartsWith(text, stem) && stem.Find('.') == ShortString::npos);
  FUZZ_CHECK(stem.length() == text.length() || text[stem.length()] == '.');

  // TrimBlanks: the middle of the text, without blanks at either end.
  ShortString trimmed = text;
  files::TrimBlanks(trimmed);
  FUZZ_CHECK(text.view().find(trimmed.view()) != std::string_view::npos);
  if (!trimmed.empty()) FUZZ_CHECK(!IsBlank(trimmed[0]) && !IsBlank(trimmed[trimmed.length() - 1]));
  std::size_t lead = 0;
  while (lead < text.length() && IsBlank(text[lead])) ++lead;
  FUZZ_CHECK(trimmed == text.Sub(lead, trimmed.length()));
  ShortString twice = trimmed;
  files::TrimBlanks(twice);
  FUZZ_CHECK(twice == trimmed);

  // UpperCase: a-z become A-Z, every other byte stays.
  ShortString upper = text;
  files::UpperCase(upper);
  FUZZ_CHECK(upper.length() == text.length());
  for (std::size_t i = 0; i < text.length(); ++i) {
    std::uint8_t c = text[i];
    FUZZ_CHECK(upper[i] == (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  }

  // AddDefaultExtension: a name whose last part has a dot stays; another one grows by the
  // extension's first four characters, after a dot unless they bring their own.
  ShortString named = text;
  files::AddDefaultExtension(named, extension);
  if (files::NamePart(text).Find('.') != ShortString::npos) {
    FUZZ_CHECK(named == text);
  } else {
    ShortString added = extension.Left(4);
    if (added.Find('.') == ShortString::npos) added = ShortString(".") + added;
    FUZZ_CHECK(named == text + added);
    ShortString again = named;
    files::AddDefaultExtension(again, extension);
    // Once it has a dot in its last part, a name takes no second extension (unless the text was
    // cut at 255 before the dot came).
    if (files::NamePart(named).Find('.') != ShortString::npos) FUZZ_CHECK(again == named);
  }
  return 0;
}
