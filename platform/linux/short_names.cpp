#include "platform/linux/short_names.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace platform {
namespace {

// The plain letter of the accented letters of code page 437 (80h to A5h), 0 for the others.
constexpr char kPlainLetters[] = "CUEAAAACEEEIIIAAE\0\0OOOUUYOU\0\0\0\0\0AIOUNN";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The character of an alias that stands for a cp437 code: letters (accents dropped) and digits,
// upper-cased; 0 for one that is left out.
char KeptChar(int code) {
  char c = Upper(static_cast<char>(code));
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  return code >= 0x80 && code <= 0xA5 ? kPlainLetters[code - 0x80] : '\0';
}

// Up to `room` kept characters of the UTF-8 text at `out`; bytes that are not UTF-8 are left
// out. Returns how many.
std::size_t Keep(std::string_view utf8, char* out, std::size_t room) {
  std::size_t count = 0;
  while (!utf8.empty() && count < room) {
    std::size_t used = 0;
    int code = cp437::DecodeOne(utf8, used);
    utf8.remove_prefix(used > 0 ? used : 1);
    if (code < 0) continue;
    if (char c = KeptChar(code)) out[count++] = c;
  }
  return count;
}

// "/NAME/" is held by `taken` ("/A/B/", upper case).
bool Taken(const std::string& taken, std::string_view name) {
  for (std::size_t at = taken.find(name); at != std::string::npos; at = taken.find(name, at + 1)) {
    if (taken[at - 1] == '/' && taken[at + name.size()] == '/') return true;
  }
  return false;
}

// What the last alias was made of: a folder's long names that share a stem and an extension
// come one after another in byte order, and numbers below the last one given to them are taken.
struct LastAlias {
  char key[12] = {};  // the stem, a dot and the extension
  unsigned number = 0;
};

// The first free alias of a long name.
std::string FreeAlias(std::string_view hostName, const std::string& taken, LastAlias& last) {
  std::size_t start = hostName.find_first_not_of('.');
  std::size_t dot = hostName.find_last_of('.');
  char stem[8], extension[4];
  std::size_t stemLength, extensionLength = 0;
  if (start == std::string_view::npos || dot == std::string_view::npos || dot < start) {
    stemLength = Keep(hostName, stem, 6);
  } else {
    // A leading dot starts no extension (".profile"); the text after the last other dot does.
    stemLength = Keep(hostName.substr(0, dot), stem, 6);
    extensionLength = Keep(hostName.substr(dot + 1), extension, 3);
  }
  if (stemLength == 0) {
    // 4 hexadecimal digits from the bytes of a name that keeps no stem of its own.
    std::uint32_t hash = 2166136261u;
    for (char c : hostName) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    for (stemLength = 4; stemLength > 0; hash >>= 4) stem[--stemLength] = "0123456789ABCDEF"[hash & 0xF];
    stemLength = 4;
  }
  char key[12] = {};
  std::memcpy(key, stem, stemLength);
  key[stemLength] = '.';
  std::memcpy(key + stemLength + 1, extension, extensionLength);
  unsigned number = std::memcmp(key, last.key, sizeof key) == 0 ? last.number : 0;
  std::memcpy(last.key, key, sizeof key);
  char alias[16];
  for (++number;; ++number) {
    char tail[8];
    std::size_t tailLength = 0;
    for (unsigned n = number; n != 0; n /= 10) tail[tailLength++] = static_cast<char>('0' + n % 10);
    // "~7" ... "~1234567": the number takes room from the stem.
    std::size_t length = stemLength < 7 - tailLength ? stemLength : 7 - tailLength;
    for (std::size_t i = 0; i < length; ++i) alias[i] = stem[i];
    alias[length++] = '~';
    while (tailLength > 0) alias[length++] = tail[--tailLength];
    if (extensionLength > 0) alias[length++] = '.';
    for (std::size_t i = 0; i < extensionLength; ++i) alias[length++] = extension[i];
    std::string_view found(alias, length);
    if (!Taken(taken, found)) {  // a folder holds far fewer than 10^7 names
      last.number = number;
      return std::string(found);
    }
  }
}

}  // namespace

bool IsShortName(std::string_view hostName) {
  std::size_t length = 0;  // of the part being read
  bool extension = false;
  for (char c : hostName) {
    if (c == '.' && !extension && length > 0) {
      extension = true;
      length = 0;
      continue;
    }
    if ((c != '~' && KeptChar(static_cast<std::uint8_t>(c)) != Upper(c)) || c == '\0') return false;
    if (++length > (extension ? 3u : 8u)) return false;
  }
  return length > 0;
}

std::vector<std::string> FolderShortNames(const std::vector<std::string>& hostNames, const std::vector<std::string>& kept) {
  std::vector<std::string> names(hostNames.size());
  // Upper-cased, as names match without regard to case. Every alias holds a '~', so only the
  // short names that hold one can stand in an alias's way.
  std::string taken = "/";
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!IsShortName(hostNames[i])) continue;
    names[i] = hostNames[i];
    if (hostNames[i].find('~') == std::string::npos) continue;
    for (char c : hostNames[i]) taken += Upper(c);
    taken += '/';
  }
  for (std::size_t i = 0; i < hostNames.size() && i < kept.size(); ++i) {
    if (!names[i].empty() || kept[i].empty() || Taken(taken, kept[i])) continue;
    names[i] = kept[i];
    taken += kept[i] + '/';
  }
  // The others in byte order of their host names, each picked as the smallest one left.
  LastAlias made;
  for (const std::string* last = nullptr;;) {
    std::size_t next = hostNames.size();
    for (std::size_t i = 0; i < hostNames.size(); ++i) {
      if (!names[i].empty() || (last != nullptr && hostNames[i] <= *last)) continue;
      if (next == hostNames.size() || hostNames[i] < hostNames[next]) next = i;
    }
    if (next == hostNames.size()) return names;
    last = &hostNames[next];
    names[next] = FreeAlias(hostNames[next], taken, made);
    taken += names[next] + '/';
  }
}

}  // namespace platform
