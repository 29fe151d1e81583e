#pragma once
// "install.tdx": the one record through which the splitter tells the installer what to rebuild.
#include <array>
#include <cstdint>

#include "common/files/files.h"
#include "platform/short_string.h"

namespace files {

struct InstallScript {
  static constexpr std::size_t kSize = 87;
  static constexpr std::size_t kFileNameRoom = 12;
  static constexpr std::size_t kInstallNameRoom = 62;

  std::array<std::uint8_t, 3> signature{};  // "QVZ"
  std::array<std::uint8_t, 2> version{};    // "05"
  ShortString fileName;     // at most 12 characters
  ShortString installName;  // at most 62 characters
  std::int32_t fileSize = 0;
  std::uint16_t diskCount = 0;

  // Field by field, little-endian; texts beyond their room are cut, bytes after the last
  // character are 00.
  std::array<std::uint8_t, kSize> Serialize() const;
  // A length byte above the field's room is cut to the room: no text is read beyond its field.
  static InstallScript Parse(const std::array<std::uint8_t, kSize>& bytes);
};

// The names of the set's own files: the script and the installer, which the first floppy
// carries and which the installer copies into the destination when it stops half-way. Named by
// functions rather than StoredText variables: g++ keeps such a variable in the program and loads
// it wherever it is passed by value, where a literal costs its address alone.
consteval StoredText ScriptName() { return "install.tdx"_k; }
consteval StoredText InstallerName() { return "install.exe"_k; }

inline constexpr std::array<std::uint8_t, 3> kSignature = {'Q', 'V', 'Z'};
inline constexpr std::array<std::uint8_t, 2> kVersion = {'0', '5'};

// Splitter: creates "install.tdx" in the current directory and writes the record. The first
// writing makes a new file and returns the creation's I/O result (a taken name is never replaced;
// nothing is written then); a rewriting replaces the file the run made itself, and any failure
// there is an immediate stop.
enum class ScriptCreation : std::uint8_t { kNew, kRewrite };
std::uint8_t WriteInstallScript(Files& files, const InstallScript& script, ScriptCreation creation);
// Installer: finds, checks and loads "install.tdx" from the current directory, or ends the
// program ("introuvable" with exit code 0, or the fatal report).
void ReadInstallScript(Files& files, InstallScript& script);

}  // namespace files
