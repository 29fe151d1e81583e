#include "platform/linux/drives/name_lookup.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/linux/drives/dos_errors.h"
#include "platform/linux/utf8.h"
#include "platform/linux/drives/host_file.h"
#include "platform/linux/drives/short_names.h"

namespace platform {
namespace {

std::string_view WithoutTrailingDots(std::string_view name) {
  std::size_t end = name.find_last_not_of('.');
  return end == std::string_view::npos ? name : name.substr(0, end + 1);
}

// The entries of a host folder, "." and ".." left out. A folder that is not there holds nothing;
// one that cannot be read (no handle left, no right to list it) sets `error` when given, as
// nothing may then be taken for missing. False when the folder could not be read.
bool EntriesOf(const std::string& folder, std::vector<std::string>& names, std::uint8_t* error) {
  names.clear();
  const int e = host::ForEachEntry(
      folder,
      [](void* into, int, const char* name) {
        static_cast<std::vector<std::string>*>(into)->emplace_back(name);
        return true;
      },
      &names);
  if (e == 0) return true;
  names.clear();  // read half-way: nothing of it counts
  if (error != nullptr && e != ENOENT && e != ENOTDIR) *error = DosErrorFromErrno(e, Medium::kRead);
  return false;
}

}  // namespace

std::size_t AliasMemory::Place(std::string_view key) const {
  std::size_t low = 0;
  std::size_t high = sorted_;
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    if (std::string_view(*order_[middle]) < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::string AliasMemory::Of(const std::string& path) const {
  std::string key = path;
  key.push_back('\0');
  std::size_t i = Place(key);
  if (i == sorted_ || !order_[i]->starts_with(key)) return {};
  return order_[i]->substr(key.size());
}

void AliasMemory::Remember(const std::string& path, const std::string& alias, bool known) {
  std::string entry = path;
  entry.push_back('\0');
  if (known) {
    *order_[Place(entry)] = entry + alias;
  } else {
    entries_.push_back(entry + alias);
  }
}

// Through pointers: the C library sorts only plain bytes.
void AliasMemory::Sort() {
  const std::size_t count = entries_.size();
  if (sorted_ == count) return;
  order_.reset(new std::string*[count]);
  for (std::size_t i = 0; i < count; ++i) order_[i] = &entries_[i];
  ::qsort(order_.get(), count, sizeof order_[0], [](const void* a, const void* b) {
    return (*static_cast<std::string* const*>(a))->compare(**static_cast<std::string* const*>(b));
  });
  sorted_ = count;
}

FolderNames::Listing* FolderNames::KeptListing(const std::string& folder, const struct stat& status) {
  for (Listing& listing : kept_) {
    if (listing.kept && listing.folder == folder && listing.device == status.st_dev && listing.inode == status.st_ino &&
        listing.changed.tv_sec == status.st_ctim.tv_sec && listing.changed.tv_nsec == status.st_ctim.tv_nsec) {
      return &listing;
    }
  }
  return nullptr;
}

FolderNames::Listing& FolderNames::ListingOf(const std::string& folder, const struct stat& status, std::uint8_t* error) {
  if (Listing* kept = KeptListing(folder, status)) return *kept;
  Listing& listing = kept_[next_++ % kept_.size()];
  listing.folder = folder;
  listing.aliased = false;
  listing.hints = true;
  listing.device = status.st_dev;
  listing.inode = status.st_ino;
  listing.changed = status.st_ctim;
  const bool read = EntriesOf(folder, listing.entries, error);
  // Read, but too soon after a change to be trusted next time: used this once.
  listing.kept = read && status.st_ino != 0 && ::time(nullptr) - status.st_ctim.tv_sec >= settledSeconds;
  return listing;
}

// The names the programs see for the entries, remembered.
const std::vector<std::string>& FolderNames::AliasesOf(Listing& listing) {
  if (listing.aliased) return listing.aliases;
  const std::vector<std::string>& entries = listing.entries;
  const std::string& folder = listing.folder;
  std::vector<std::string> kept(entries.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    kept[i] = memory_.Of(host::Join(folder, entries[i]));
  }
  listing.aliases = FolderShortNames(entries, kept);
  // Those given out before first, while the table still holds every entry.
  for (bool known : {true, false}) {
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (listing.aliases[i] != entries[i] && kept[i].empty() != known) {
        memory_.Remember(host::Join(folder, entries[i]), listing.aliases[i], known);
      }
    }
  }
  memory_.Sort();
  listing.aliased = true;
  return listing.aliases;
}

std::optional<std::string> FolderNames::Find(const std::string& folder, Folder& status, std::string_view name,
                                             struct stat& entry, std::uint8_t* error, std::size_t* listed) {
  std::string exact = cp437::ToUtf8(name);
  // A kept listing that lacks the name as written says, as the host would, that it is not there.
  const Listing* kept = status.taken ? KeptListing(folder, status.status) : nullptr;
  bool there = kept == nullptr;
  for (std::size_t i = 0; !there && i < kept->entries.size(); ++i) there = kept->entries[i] == exact;
  if (there && ::lstat(host::Join(folder, exact).c_str(), &entry) == 0) return exact;
  if (!status.taken) {
    if (::stat(folder.c_str(), &status.status) != 0) status.status = {};
    status.taken = true;
  }
  Listing& listing = ListingOf(folder, status.status, error);
  if (listed != nullptr) *listed = listing.entries.size();
  const std::string* best = Match(listing, name);
  if (best == nullptr) return std::nullopt;
  if (::lstat(host::Join(folder, *best).c_str(), &entry) != 0) entry.st_mode = 0;
  return *best;
}

// The entry a name not there as written stands for: the first in byte order that is the same
// name up to case, or else the long entry it is the alias of.
const std::string* FolderNames::Match(Listing& listing, std::string_view name) {
  const std::string* best = SameUpToCase(listing, name);
  // Every alias holds a '~'; only then is the folder's list of aliases worth making.
  if (best == nullptr && name.find('~') != std::string_view::npos) {
    const std::vector<std::string>& aliases = AliasesOf(listing);
    for (std::size_t i = 0; i < aliases.size() && best == nullptr; ++i) {
      if (!IsShortName(listing.entries[i]) && SameName(aliases[i], name)) best = &listing.entries[i];
    }
  }
  return best;
}

const std::string* FolderNames::SameUpToCase(const Listing& listing, std::string_view name) {
  const std::string* best = nullptr;
  std::string converted;
  for (const std::string& hostName : listing.entries) {
    converted.clear();
    if (!cp437::FromUtf8(hostName, converted)) continue;
    if (!SameName(converted, name)) continue;
    if (best == nullptr || hostName < *best) best = &hostName;
  }
  return best;
}

std::string FolderNames::KnownSpelling(const std::string& folder, std::string_view name, bool& verify) {
  std::string exact = cp437::ToUtf8(name);
  Listing* kept = nullptr;
  const std::string* earlier = nullptr;  // the entry an earlier reading matched
  bool lacked = false;                   // an earlier reading lacked it, and nothing was made since
  for (Listing& listing : kept_) {
    if (listing.folder != folder) continue;
    for (const std::string& entry : listing.entries) {
      if (entry == exact) return exact;
    }
    if (listing.kept) kept = &listing;
    // Aliases are only looked at where they were made from the listing when it was read.
    if (earlier == nullptr && (name.find('~') == std::string_view::npos || listing.aliased)) earlier = Match(listing, name);
    lacked = lacked || listing.hints;
  }
  if (kept != nullptr) earlier = Match(*kept, name);
  verify = earlier != nullptr;
  if (verify) return *earlier;
  return lacked || name.find('~') != std::string_view::npos ? std::string() : exact;
}

bool FolderNames::StillSpelled(const std::string& folder, std::string_view name, const std::string& spelled) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return false;
  Listing& listing = ListingOf(folder, status, nullptr);  // read again unless kept as it is
  const std::string exact = cp437::ToUtf8(name);
  for (const std::string& entry : listing.entries) {
    if (entry == exact) return false;  // there as written now: the walk decides
  }
  const std::string* best = Match(listing, name);
  return best != nullptr && *best == spelled;
}

std::optional<std::string> FolderNames::LookUp(const std::string& folder, const struct stat& status, std::string_view name,
                                               struct stat& entry, std::uint8_t* error) {
  Folder taken{status, true};
  return LookUp(folder, taken, name, entry, error);
}

std::optional<std::string> FolderNames::LookUp(const std::string& folder, Folder& status, std::string_view name,
                                               struct stat& entry, std::uint8_t* error, std::size_t* listed) {
  std::uint8_t unreadable = 0;
  std::optional<std::string> found = Find(folder, status, name, entry, &unreadable, listed);
  std::string_view trimmed = WithoutTrailingDots(name);
  if (!found && trimmed.size() != name.size()) found = Find(folder, status, trimmed, entry, &unreadable, listed);
  if (!found && unreadable != 0 && error != nullptr) *error = unreadable;
  return found;
}

std::string FolderNames::DosNameOf(const std::string& folder, const std::string& hostName, std::uint8_t* error) {
  if (IsShortName(hostName)) return hostName;
  struct stat status {};
  ::stat(folder.c_str(), &status);
  Listing& listing = ListingOf(folder, status, error);
  std::size_t index = 0;
  while (index < listing.entries.size() && listing.entries[index] != hostName) ++index;
  if (index == listing.entries.size()) return hostName;  // gone meanwhile: there is nothing to number
  return AliasesOf(listing)[index];
}

void FolderNames::Made() {
  for (Listing& listing : kept_) listing.hints = false;
}

void FolderNames::Forget() {
  for (Listing& listing : kept_) listing.kept = false;
}

std::optional<std::string> LookUpName(const std::string& folder, std::string_view name) {
  FolderNames names;
  struct stat status {}, entry {};
  ::stat(folder.c_str(), &status);
  return names.LookUp(folder, status, name, entry);
}

std::string NewHostName(std::string_view name) { return cp437::ToUtf8(WithoutTrailingDots(name)); }

}  // namespace platform
