#include "platform/linux/name_lookup.h"

#include <dirent.h>

#include <array>

#include "platform/cp437.h"
#include "platform/linux/host_file.h"

namespace platform {
namespace {

// Lower-case accented letters of code page 437 that have a capital, with that capital.
struct CasePair {
  std::uint8_t lower;
  std::uint8_t upper;
};
constexpr std::array<CasePair, 8> kAccentedPairs = {{
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
}};

std::string_view WithoutTrailingDots(std::string_view name) {
  std::size_t end = name.find_last_not_of('.');
  return end == std::string_view::npos ? name : name.substr(0, end + 1);
}

std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name) {
  std::string exact = cp437::ToUtf8(name);
  if (host::Exists(host::Join(folder, exact))) return exact;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  std::string converted;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view hostName(entry->d_name);
    if (hostName == "." || hostName == "..") continue;
    converted.clear();
    if (!cp437::FromUtf8(hostName, converted)) continue;
    if (!SameName(converted, name)) continue;
    if (!best || hostName < *best) best = std::string(hostName);
  }
  ::closedir(dir);
  return best;
}

}  // namespace

std::uint8_t FoldCp437(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 'a' + 'A');
  for (const CasePair& pair : kAccentedPairs) {
    if (byte == pair.lower) return pair.upper;
  }
  return byte;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCp437(static_cast<std::uint8_t>(a[i])) != FoldCp437(static_cast<std::uint8_t>(b[i]))) return false;
  }
  return true;
}

std::optional<std::string> LookUpName(const std::string& folder, std::string_view name) {
  if (auto found = FindInFolder(folder, name)) return found;
  std::string_view trimmed = WithoutTrailingDots(name);
  if (trimmed.size() != name.size()) return FindInFolder(folder, trimmed);
  return std::nullopt;
}

std::string NewHostName(std::string_view name) { return cp437::ToUtf8(WithoutTrailingDots(name)); }

}  // namespace platform
