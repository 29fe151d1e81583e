#include "installer/install_backup.h"

#include <algorithm>

namespace installer {

namespace {

namespace at = backup_offset;

// The fields follow one another without gaps; a field added or resized in the wrong place
// fails here rather than in a record on a user's disk.
static_assert(at::kVersion == at::kSignature + 3);
static_assert(at::kFileName == at::kVersion + 2);
static_assert(at::kInstallName == at::kFileName + 1 + InstallBackup::kFileNameRoom);
static_assert(at::kDiskIndex == at::kInstallName + 1 + InstallBackup::kInstallNameRoom);
static_assert(at::kDiskCount == at::kDiskIndex + 2);
static_assert(at::kSliceOpen == at::kDiskCount + 2);
static_assert(at::kSliceOffset == at::kSliceOpen + 1);
static_assert(at::kTargetOffset == at::kSliceOffset + 4);
static_assert(at::kFileSize == at::kTargetOffset + 4);
static_assert(at::kDestDir == at::kFileSize + 4);
static_assert(at::kEnd == at::kDestDir + 1 + InstallBackup::kDestDirRoom);
static_assert(at::kEnd == InstallBackup::kSize);

using Bytes = std::array<std::uint8_t, InstallBackup::kSize>;

void PutText(Bytes& out, std::size_t at, std::size_t room, const ShortString& text) {
  std::size_t n = std::min<std::size_t>(text.length(), room);
  out[at] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) out[at + 1 + i] = text[i];
}

ShortString GetText(const Bytes& in, std::size_t at, std::size_t room) {
  std::size_t n = std::min<std::size_t>(in[at], room);
  ShortString text;
  for (std::size_t i = 0; i < n; ++i) text.Append(in[at + 1 + i]);
  return text;
}

void Put16(Bytes& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(Bytes& out, std::size_t at, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t Get16(const Bytes& in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

std::int32_t Get32(const Bytes& in, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace

Bytes InstallBackup::Serialize() const {
  Bytes out{};
  std::copy(signature.begin(), signature.end(), out.begin() + at::kSignature);
  std::copy(version.begin(), version.end(), out.begin() + at::kVersion);
  PutText(out, at::kFileName, kFileNameRoom, fileName);
  PutText(out, at::kInstallName, kInstallNameRoom, installName);
  Put16(out, at::kDiskIndex, diskIndex);
  Put16(out, at::kDiskCount, diskCount);
  out[at::kSliceOpen] = sliceOpen;
  Put32(out, at::kSliceOffset, sliceOffset);
  Put32(out, at::kTargetOffset, targetOffset);
  Put32(out, at::kFileSize, fileSize);
  PutText(out, at::kDestDir, kDestDirRoom, destDir);
  return out;
}

InstallBackup InstallBackup::Parse(const Bytes& in) {
  InstallBackup b;
  std::copy_n(in.begin() + at::kSignature, 3, b.signature.begin());
  std::copy_n(in.begin() + at::kVersion, 2, b.version.begin());
  b.fileName = GetText(in, at::kFileName, kFileNameRoom);
  b.installName = GetText(in, at::kInstallName, kInstallNameRoom);
  b.diskIndex = Get16(in, at::kDiskIndex);
  b.diskCount = Get16(in, at::kDiskCount);
  b.sliceOpen = in[at::kSliceOpen];
  b.sliceOffset = Get32(in, at::kSliceOffset);
  b.targetOffset = Get32(in, at::kTargetOffset);
  b.fileSize = Get32(in, at::kFileSize);
  b.destDir = GetText(in, at::kDestDir, kDestDirRoom);
  return b;
}

}  // namespace installer
