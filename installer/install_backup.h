#pragma once
// "crash.crh": the state of a stopped installation, written by the resume dialog and read back
// by a later run in the destination directory.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/short_string.h"

namespace installer {

// The record's file, in the destination directory.
consteval StoredText BackupName() { return "crash.crh"_k; }

struct InstallBackup {
  static constexpr std::size_t kSize = 354;
  static constexpr std::size_t kFileNameRoom = 12;
  static constexpr std::size_t kInstallNameRoom = 62;
  static constexpr std::size_t kDestDirRoom = 255;

  std::array<std::uint8_t, 3> signature{};  // "QVZ"
  std::array<std::uint8_t, 2> version{};    // "05"
  ShortString fileName;                     // at most 12 characters
  ShortString installName;                  // at most 62 characters
  std::uint16_t diskIndex = 0;              // floppy the join was on, from 0
  std::uint16_t diskCount = 0;
  std::uint8_t sliceOpen = 0;               // 1: stopped inside the slice of diskIndex
  std::int32_t sliceOffset = 0;             // first byte of that slice not yet in the file
  std::int32_t targetOffset = 0;            // length of the destination file at the stop
  std::int32_t fileSize = 0;
  ShortString destDir;                      // at most 255 characters

  // Field by field, little-endian; texts beyond their room are cut, bytes after the last
  // character are 00.
  std::array<std::uint8_t, kSize> Serialize() const;
  // A length byte above the field's room is cut to the room: no text is read beyond its field.
  static InstallBackup Parse(const std::array<std::uint8_t, kSize>& bytes);
};

// Where each field starts in the record.
namespace backup_offset {
inline constexpr std::size_t kSignature = 0;
inline constexpr std::size_t kVersion = 3;
inline constexpr std::size_t kFileName = 5;
inline constexpr std::size_t kInstallName = 18;
inline constexpr std::size_t kDiskIndex = 81;
inline constexpr std::size_t kDiskCount = 83;
inline constexpr std::size_t kSliceOpen = 85;
inline constexpr std::size_t kSliceOffset = 86;
inline constexpr std::size_t kTargetOffset = 90;
inline constexpr std::size_t kFileSize = 94;
inline constexpr std::size_t kDestDir = 98;
inline constexpr std::size_t kEnd = 354;
}  // namespace backup_offset

}  // namespace installer
