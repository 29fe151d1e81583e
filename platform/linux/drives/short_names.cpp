#include "platform/linux/drives/short_names.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/cp437.h"
#include "platform/linux/drives/cp437_case.h"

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

// FNV-1a of the bytes, or of them folded (`fold`: equal for names that are the same name).
std::uint32_t Hash(std::string_view text, bool fold) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    hash = (hash ^ (fold ? FoldCp437(byte) : byte)) * 16777619u;
  }
  return hash;
}

// What the programs count of the work of numbering a folder: nothing, in no byte of code.
struct Uncounted {
  void operator+=(std::size_t) {}
  void operator+=(Uncounted) {}
};

// The folder's names that an alias must not be, as an open-addressed table of their places in
// the answer: a folder of tens of thousands of names is numbered in a blink. `Count` adds up
// the places looked at (std::size_t) or not (Uncounted).
template <typename Count>
class TakenNames {
 public:
  explicit TakenNames(const std::vector<std::string>& names) : names_(names) {
    while (size_ < 2 * names.size() + 2) size_ *= 2;
    slots_ = std::make_unique<std::uint32_t[]>(size_);
  }
  bool Has(std::string_view name) const { return slots_[Place(name)] != 0; }
  // names[i] is taken from now on.
  void Add(std::size_t i) { slots_[Place(names_[i])] = static_cast<std::uint32_t>(i + 1); }
  Count probes() const { return probes_; }

 private:
  // The slot that holds the name, or the free one where it would go.
  std::size_t Place(std::string_view name) const {
    std::size_t at = Hash(name, true) & (size_ - 1);
    probes_ += 1;
    while (slots_[at] != 0 && !SameName(names_[slots_[at] - 1], name)) {
      at = (at + 1) & (size_ - 1);
      probes_ += 1;
    }
    return at;
  }

  const std::vector<std::string>& names_;
  [[no_unique_address]] mutable Count probes_{};
  std::size_t size_ = 16;
  std::unique_ptr<std::uint32_t[]> slots_;
};

// The last number given to a long name of one stem and extension: every number below it is
// taken (by the names before it or by others), so the next one's search starts after it. Kept
// for a few hundred of them, each in the place its hash picks (a place another one took only
// makes the search start lower).
struct LastAlias {
  char key[12] = {};  // the stem, a dot and the extension
  unsigned number = 0;
};

constexpr std::size_t kLastAliases = 256;

// The first free alias of a long name.
template <typename Count>
std::string FreeAlias(std::string_view hostName, const TakenNames<Count>& taken, LastAlias* made) {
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
    std::uint32_t hash = Hash(hostName, false);
    for (stemLength = 4; stemLength > 0; hash >>= 4) stem[--stemLength] = "0123456789ABCDEF"[hash & 0xF];
    stemLength = 4;
  }
  char key[12] = {};
  std::memcpy(key, stem, stemLength);
  key[stemLength] = '.';
  std::memcpy(key + stemLength + 1, extension, extensionLength);
  LastAlias& last = made[Hash(std::string_view(key, sizeof key), false) % kLastAliases];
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
    if (!taken.Has(found)) {  // a folder holds far fewer than 10^7 names
      last.number = number;
      return std::string(found);
    }
  }
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCp437(static_cast<std::uint8_t>(a[i])) != FoldCp437(static_cast<std::uint8_t>(b[i]))) return false;
  }
  return true;
}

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

namespace {

template <typename Count>
std::vector<std::string> Aliases(const std::vector<std::string>& hostNames, const std::vector<std::string>& kept,
                                 Count& probes) {
  std::vector<std::string> names(hostNames.size());
  // Every alias holds a '~', so only the short names that hold one can stand in an alias's way.
  TakenNames<Count> taken(names);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!IsShortName(hostNames[i])) continue;
    names[i] = hostNames[i];
    if (hostNames[i].find('~') != std::string::npos) taken.Add(i);
  }
  for (std::size_t i = 0; i < hostNames.size() && i < kept.size(); ++i) {
    if (!names[i].empty() || kept[i].empty() || taken.Has(kept[i])) continue;
    names[i] = kept[i];
    taken.Add(i);
  }
  // The others in byte order of their host names (which hold no NUL).
  auto order = std::make_unique<const std::string*[]>(hostNames.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (names[i].empty()) order[count++] = &hostNames[i];
  }
  ::qsort(order.get(), count, sizeof order[0], [](const void* a, const void* b) {
    return std::strcmp((*static_cast<const std::string* const*>(a))->c_str(), (*static_cast<const std::string* const*>(b))->c_str());
  });
  LastAlias made[kLastAliases];
  for (std::size_t n = 0; n < count; ++n) {
    const auto i = static_cast<std::size_t>(order[n] - hostNames.data());
    names[i] = FreeAlias(*order[n], taken, made);
    taken.Add(i);
  }
  probes += taken.probes();
  return names;
}

}  // namespace

std::vector<std::string> FolderShortNames(const std::vector<std::string>& hostNames, const std::vector<std::string>& kept) {
  Uncounted probes;
  return Aliases(hostNames, kept, probes);
}

std::vector<std::string> CountedFolderShortNames(const std::vector<std::string>& hostNames,
                                                 const std::vector<std::string>& kept, std::size_t& probes) {
  return Aliases(hostNames, kept, probes);
}

}  // namespace platform
