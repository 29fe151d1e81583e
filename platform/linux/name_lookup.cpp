#include "platform/linux/name_lookup.h"

#include <dirent.h>

#include <array>
#include <vector>

#include "platform/linux/utf8.h"
#include "platform/linux/host_file.h"
#include "platform/linux/short_names.h"

namespace platform {
namespace {

std::string_view WithoutTrailingDots(std::string_view name) {
  std::size_t end = name.find_last_not_of('.');
  return end == std::string_view::npos ? name : name.substr(0, end + 1);
}

// The entries of a host folder, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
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

std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name, AliasMemory* memory) {
  std::string exact = cp437::ToUtf8(name);
  if (host::Exists(host::Join(folder, exact))) return exact;
  std::vector<std::string> entries = EntriesOf(folder);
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

std::optional<std::string> LookUpName(const std::string& folder, std::string_view name, AliasMemory* memory) {
  if (auto found = FindInFolder(folder, name, memory)) return found;
  std::string_view trimmed = WithoutTrailingDots(name);
  if (trimmed.size() != name.size()) return FindInFolder(folder, trimmed, memory);
  return std::nullopt;
}

std::string DosNameOf(const std::string& folder, const std::string& hostName, AliasMemory* memory) {
  if (IsShortName(hostName)) return hostName;
  std::vector<std::string> entries = EntriesOf(folder);
  std::size_t index = 0;
  while (index < entries.size() && entries[index] != hostName) ++index;
  if (index == entries.size()) return hostName;  // gone meanwhile: there is nothing to number
  return AliasesOf(folder, entries, memory)[index];
}

std::string NewHostName(std::string_view name) { return cp437::ToUtf8(WithoutTrailingDots(name)); }

}  // namespace platform
