#include "platform/linux/terminal/terminfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kLegacyMagic = 0432;     // numbers of 16 bits
constexpr int kExtendedMagic = 01036;  // numbers of 32 bits
constexpr int kCursorAddress = 10;     // `cup` among the string capabilities

int Short(const unsigned char* p) { return static_cast<short>(p[0] | p[1] << 8); }

// The entry's file in one folder (`length` bytes of `folder`, then `under`), in either layout:
// "x/xterm" or "78/xterm". kUnknownTerminal when neither holds a readable entry.
CursorAddressing ReadEntry(const char* folder, int length, const char* under, const char* term) {
  static constexpr const char* kLayouts[] = {"%.*s%s/%c/%s", "%.*s%s/%02x/%s"};
  for (const char* layout : kLayouts) {
    char path[4096];
    int first = static_cast<unsigned char>(term[0]);
    if (std::snprintf(path, sizeof path, layout, length, folder, under, first, term) >= static_cast<int>(sizeof path)) continue;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // The header, names, flags, numbers and the first string offsets lie within the legacy
    // format's whole size limit.
    unsigned char entry[4096];
    ssize_t size = read(fd, entry, sizeof entry);
    close(fd);
    if (size < 12) continue;
    int magic = Short(entry), names = Short(entry + 2), flags = Short(entry + 4);
    int numbers = Short(entry + 6), strings = Short(entry + 8);
    if ((magic != kLegacyMagic && magic != kExtendedMagic) || names < 0 || flags < 0 || numbers < 0) continue;
    if (strings <= kCursorAddress) return CursorAddressing::kNo;
    long at = 12L + names + flags;
    at += (at & 1) + static_cast<long>(numbers) * (magic == kExtendedMagic ? 4 : 2) + 2 * kCursorAddress;
    if (at + 2 > size) continue;
    // -1 absent, -2 cancelled.
    return Short(entry + at) >= 0 ? CursorAddressing::kYes : CursorAddressing::kNo;
  }
  return CursorAddressing::kUnknownTerminal;
}

}  // namespace

CursorAddressing TerminfoCursorAddressing(const char* term) {
  // A name with a slash is no entry of a database, and must not reach other files.
  if (*term == '\0' || std::strchr(term, '/') != nullptr) return CursorAddressing::kUnknownTerminal;
  struct Source {
    const char* folders;
    const char* under;
    bool list;  // folders separated by ':'
  };
  const Source sources[] = {
      {std::getenv("TERMINFO"), "", false},
      {std::getenv("HOME"), "/.terminfo", false},
      {std::getenv("TERMINFO_DIRS"), "", true},
      {"/etc/terminfo:/lib/terminfo:/usr/share/terminfo", "", true},
  };
  for (const Source& source : sources) {
    for (const char* at = source.folders; at != nullptr && *at != '\0';) {
      const char* end = source.list ? std::strchr(at, ':') : nullptr;
      int length = static_cast<int>(end ? end - at : std::strlen(at));
      if (length > 0) {
        CursorAddressing found = ReadEntry(at, length, source.under, term);
        if (found != CursorAddressing::kUnknownTerminal) return found;
      }
      at = end ? end + 1 : nullptr;
    }
  }
  return CursorAddressing::kUnknownTerminal;
}

}  // namespace platform
