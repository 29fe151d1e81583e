#include "platform/linux/short_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <set>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr bool IsShortNameChar(char c) { return IsAsciiLetterOrDigit(c) || c == '~'; }

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The plain letter of the accented letters of code page 437 (80h to A5h), 0 for the others.
constexpr char kPlainLetters[] = "CUEAAAACEEEIIIAAE\0\0OOOUUYOU\0\0\0\0\0AIOUNN";

// The characters of a host name that an alias keeps: letters (accents dropped) and digits,
// upper-cased. Bytes that are not UTF-8 and characters with no plain letter are left out.
std::string Kept(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    std::size_t used = 0;
    int code = cp437::DecodeOne(utf8, used);
    utf8.remove_prefix(std::max<std::size_t>(used, 1));
    if (code < 0) continue;
    char c = static_cast<char>(code);
    if (code < 0x80) {
      if (IsAsciiLetterOrDigit(c)) out.push_back(Upper(c));
    } else if (code <= 0xA5 && kPlainLetters[code - 0x80] != '\0') {
      out.push_back(kPlainLetters[code - 0x80]);
    }
  }
  return out;
}

// 4 hexadecimal digits from the bytes of the name, for a name that keeps no stem of its own.
std::string HashStem(std::string_view hostName) {
  std::uint32_t hash = 2166136261u;
  for (char c : hostName) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFF));
  return text;
}

struct Parts {
  std::string stem;
  std::string extension;
};

// A leading dot starts no extension (".profile"); the text after the last other dot does.
Parts PartsOf(std::string_view hostName) {
  std::size_t start = hostName.find_first_not_of('.');
  std::size_t dot = hostName.find_last_of('.');
  Parts parts;
  if (start == std::string_view::npos || dot < start || dot == std::string_view::npos) {
    parts.stem = Kept(hostName);
  } else {
    parts.stem = Kept(hostName.substr(0, dot));
    parts.extension = Kept(hostName.substr(dot + 1)).substr(0, 3);
  }
  if (parts.stem.empty()) parts.stem = HashStem(hostName);
  return parts;
}

std::string UpperCased(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

}  // namespace

bool IsShortName(std::string_view hostName) {
  std::size_t dot = hostName.find('.');
  std::string_view stem = hostName.substr(0, dot);
  if (stem.empty() || stem.size() > 8 || !std::all_of(stem.begin(), stem.end(), IsShortNameChar)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = hostName.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 && std::all_of(extension.begin(), extension.end(), IsShortNameChar);
}

std::vector<std::string> FolderShortNames(const std::vector<std::string>& hostNames) {
  std::vector<std::string> names(hostNames.size());
  std::set<std::string> taken;  // upper-cased: names match without regard to case
  std::vector<std::size_t> longOnes;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (IsShortName(hostNames[i])) {
      names[i] = hostNames[i];
      taken.insert(UpperCased(hostNames[i]));
    } else {
      longOnes.push_back(i);
    }
  }
  std::sort(longOnes.begin(), longOnes.end(), [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
  for (std::size_t i : longOnes) {
    Parts parts = PartsOf(hostNames[i]);
    for (unsigned number = 1; number <= 9999999; ++number) {
      std::string tail = "~" + std::to_string(number);
      std::string alias = parts.stem.substr(0, 8 - tail.size()) + tail;
      if (!parts.extension.empty()) alias += "." + parts.extension;
      if (taken.insert(alias).second) {
        names[i] = std::move(alias);
        break;
      }
    }
  }
  return names;
}

}  // namespace platform
