// 8.3 names as a FAT directory entry stores them.
#include <cstring>

#include "platform/linux/drives/fat12/volume.h"
#include "platform/linux/drives/cp437_case.h"

namespace platform::fat12 {
namespace {

// Bytes that no FAT name holds: controls, the blank (the padding), and those that DOS keeps
// for paths, wildcards, devices and command lines.
bool StorableByte(std::uint8_t byte) {
  if (byte <= 0x20 || byte == 0x7F) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", byte) == nullptr;
}

}  // namespace

bool PackName(std::string_view name, std::uint8_t packed[11]) {
  std::memset(packed, ' ', 11);
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  // "LISEZMOI." is LISEZMOI, as DOS reads a name with an empty extension.
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == dot) continue;
    auto byte = static_cast<std::uint8_t>(name[i]);
    if (!StorableByte(byte)) return false;
    std::uint8_t folded = FoldCp437(byte);
    packed[i < dot ? i : 8 + i - dot - 1] = folded;
  }
  // A first byte E5h marks a deleted entry: DOS stores such a name with 05h.
  if (packed[0] == 0xE5) packed[0] = 0x05;
  return true;
}

std::string UnpackName(const std::uint8_t packed[11]) {
  std::string name;
  for (int i = 0; i < 8 && packed[i] != ' '; ++i) name.push_back(static_cast<char>(i == 0 && packed[0] == 0x05 ? 0xE5 : packed[i]));
  if (packed[8] != ' ') {
    name.push_back('.');
    for (int i = 8; i < 11 && packed[i] != ' '; ++i) name.push_back(static_cast<char>(packed[i]));
  }
  return name;
}

}  // namespace platform::fat12
