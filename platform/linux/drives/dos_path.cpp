/*
 * Takes a DOS path apart in one pass from left to right: the drive prefix first, then each name,
 * checked byte by byte and folded into the result.
 */
#include "platform/linux/drives/dos_path.h"

#include "platform/linux/drives/dos_errors.h"

namespace platform {

bool IsNameByte(std::uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return false;
  switch (byte) {
    case '"': case '*': case ':': case '<': case '>': case '?': case '|': return false;
    default: return true;
  }
}

std::uint8_t ParseDosPath(std::string_view text, DosPath& out) {
  // On an error, `out` keeps what was parsed before it: "C:\A\B*" leaves drive C and the name A.
  out = DosPath{};
  if (text.empty()) return kPathNotFound;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return kInvalidDrive;
    out.drive = letter;
    text.remove_prefix(2);
  }
  // Tested once the drive is gone, so "C:FOO" is relative and "C:" alone succeeds with no names.
  out.absolute = !text.empty() && (text.front() == '\\' || text.front() == '/');

  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!out.names.empty()) {
        out.names.pop_back();
      } else if (!out.absolute) {
        // "..\..\A\..\B" ends with `up` at 2 and B as its one name.
        ++out.up;
      }
      continue;
    }
    for (char c : name) {
      if (!IsNameByte(static_cast<std::uint8_t>(c))) return kPathNotFound;
    }
    out.names.emplace_back(name);
  }
  return 0;
}

}  // namespace platform
