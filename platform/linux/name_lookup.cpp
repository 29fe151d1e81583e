#include "platform/linux/name_lookup.h"

#include <dirent.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/linux/dos_errors.h"
#include "platform/linux/utf8.h"
#include "platform/linux/host_file.h"
#include "platform/linux/short_names.h"

namespace platform {
namespace {

std::string_view WithoutTrailingDots(std::string_view name) {
  std::size_t end = name.find_last_not_of('.');
  return end == std::string_view::npos ? name : name.substr(0, end + 1);
}

// The entries of a host folder, "." and ".." left out. A folder that is not there holds nothing;
// one that cannot be read (no handle left, no right to list it) sets `error` when given, as
// nothing may then be taken for missing.
std::vector<std::string> EntriesOf(const std::string& folder, std::uint8_t* error) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (error != nullptr && errno != ENOENT && errno != ENOTDIR) *error = DosErrorFromErrno(errno, Medium::kRead);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view hostName(entry->d_name);
    if (hostName != "." && hostName != "..") names.emplace_back(hostName);
  }
  ::closedir(dir);
  return names;
}

// The names the programs see for `entries` of `folder`, remembered when there is a memory.
std::vector<std::string> AliasesOf(const std::string& folder, const std::vector<std::string>& entries, AliasMemory* memory) {
  std::vector<std::string> kept(memory != nullptr ? entries.size() : 0);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (auto it = memory->find(host::Join(folder, entries[i])); it != memory->end()) kept[i] = it->second;
  }
  std::vector<std::string> names = FolderShortNames(entries, kept);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (names[i] != entries[i]) (*memory)[host::Join(folder, entries[i])] = names[i];
  }
  return names;
}

std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name, AliasMemory* memory,
                                        std::uint8_t* error) {
  std::string exact = cp437::ToUtf8(name);
  if (host::Exists(host::Join(folder, exact))) return exact;
  std::vector<std::string> entries = EntriesOf(folder, error);
  const std::string* best = nullptr;
  std::string converted;
  for (const std::string& hostName : entries) {
    converted.clear();
    if (!cp437::FromUtf8(hostName, converted)) continue;
    if (!SameName(converted, name)) continue;
    if (best == nullptr || hostName < *best) best = &hostName;
  }
  if (best != nullptr) return *best;
  // Every alias holds a '~'; only then is the folder's list of aliases worth making.
  if (name.find('~') == std::string_view::npos) return std::nullopt;
  std::vector<std::string> aliases = AliasesOf(folder, entries, memory);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!IsShortName(entries[i]) && SameName(aliases[i], name)) return entries[i];
  }
  return std::nullopt;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCp437(static_cast<std::uint8_t>(a[i])) != FoldCp437(static_cast<std::uint8_t>(b[i]))) return false;
  }
  return true;
}

std::optional<std::string> LookUpName(const std::string& folder, std::string_view name, AliasMemory* memory,
                                      std::uint8_t* error) {
  std::uint8_t unreadable = 0;
  std::optional<std::string> found = FindInFolder(folder, name, memory, &unreadable);
  std::string_view trimmed = WithoutTrailingDots(name);
  if (!found && trimmed.size() != name.size()) found = FindInFolder(folder, trimmed, memory, &unreadable);
  if (!found && unreadable != 0 && error != nullptr) *error = unreadable;
  return found;
}

std::string DosNameOf(const std::string& folder, const std::string& hostName, AliasMemory* memory, std::uint8_t* error) {
  if (IsShortName(hostName)) return hostName;
  std::vector<std::string> entries = EntriesOf(folder, error);
  std::size_t index = 0;
  while (index < entries.size() && entries[index] != hostName) ++index;
  if (index == entries.size()) return hostName;  // gone meanwhile: there is nothing to number
  return AliasesOf(folder, entries, memory)[index];
}

std::string NewHostName(std::string_view name) { return cp437::ToUtf8(WithoutTrailingDots(name)); }

}  // namespace platform
