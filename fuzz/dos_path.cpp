// DOS path text of any kind: the parser says 0, 3 or 15, and a parsed path holds only names DOS
// can hold; written out again, it parses to the same path.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/linux/drives/dos_errors.h"
#include "platform/linux/drives/dos_path.h"

namespace {

std::string Written(const platform::DosPath& path) {
  std::string text;
  if (path.drive != 0) text += std::string(1, path.drive) + ":";
  if (path.absolute) text += "\\";
  for (std::size_t i = 0; i < path.up; ++i) text += "..\\";
  for (const std::string& name : path.names) text += name + "\\";
  return text;
}

bool Same(const platform::DosPath& a, const platform::DosPath& b) {
  return a.drive == b.drive && a.absolute == b.absolute && a.up == b.up && a.names == b.names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::DosPath path;
  std::uint8_t result = platform::ParseDosPath(text, path);
  FUZZ_CHECK(result == 0 || result == platform::kPathNotFound || result == platform::kInvalidDrive);
  if (result != 0) return 0;

  FUZZ_CHECK(path.drive == 0 || (path.drive >= 'A' && path.drive <= 'Z'));
  if (path.absolute) FUZZ_CHECK(path.up == 0);
  for (const std::string& name : path.names) {
    FUZZ_CHECK(!name.empty() && name != "." && name != "..");
    for (char c : name) FUZZ_CHECK(c != '\\' && c != '/' && platform::IsNameByte(static_cast<std::uint8_t>(c)));
  }

  std::string again = Written(path);
  if (again.empty()) return 0;  // "." or "a\..": the current directory, which has no text of its own
  platform::DosPath reparsed;
  FUZZ_CHECK(platform::ParseDosPath(again, reparsed) == 0);
  FUZZ_CHECK(Same(path, reparsed));
  return 0;
}
