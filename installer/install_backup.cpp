// crash.crh through the records' codec; the layout is checked against the offsets of the header.
#include "installer/install_backup.h"

#include "common/files/record_codec.h"

namespace installer {

namespace {

using namespace files::record;
namespace at = backup_offset;

// Each field starts where the one before it ends, so the order of these declarations is the layout
// on disk: a field inserted or resized here moves every later one.
constexpr Field kSignature = First(3);
constexpr Field kVersion = After(kSignature, 2);
// A text takes one length byte plus its room: this one starts at 5 and fills 1 + 12 bytes, which
// puts the next at 18.
constexpr TextField kFileName = TextAfter(kVersion, InstallBackup::kFileNameRoom);
constexpr TextField kInstallName = TextAfter(kFileName, InstallBackup::kInstallNameRoom);
constexpr Field kDiskIndex = After(kInstallName, 2);
constexpr Field kDiskCount = After(kDiskIndex, 2);
constexpr Field kSliceOpen = After(kDiskCount, 1);
// Fields are packed without padding: the single byte at 85 leaves this four-byte number at 86.
constexpr Field kSliceOffset = After(kSliceOpen, 4);
constexpr Field kTargetOffset = After(kSliceOffset, 4);
constexpr Field kFileSize = After(kTargetOffset, 4);
constexpr TextField kDestDir = TextAfter(kFileSize, InstallBackup::kDestDirRoom);

// A field added or resized in the wrong place fails here rather than in a record on a user's
// disk.
static_assert(kVersion.offset == at::kVersion && kFileName.length.offset == at::kFileName);
static_assert(kInstallName.length.offset == at::kInstallName && kDiskIndex.offset == at::kDiskIndex);
static_assert(kDiskCount.offset == at::kDiskCount && kSliceOpen.offset == at::kSliceOpen);
static_assert(kSliceOffset.offset == at::kSliceOffset && kTargetOffset.offset == at::kTargetOffset);
static_assert(kFileSize.offset == at::kFileSize && kDestDir.length.offset == at::kDestDir);
// The last text closes the record exactly: 98 + 1 + 255 = 354.
static_assert(kDestDir.end() == at::kEnd && at::kEnd == InstallBackup::kSize);

using Record = Bytes<InstallBackup::kSize>;

}  // namespace

// Uses the same field constants as Parse, so a field added to one must be added to the other.
Record InstallBackup::Serialize() const {
  Record out{};
  PutBytes(out, kSignature, signature);
  PutBytes(out, kVersion, version);
  PutText(out, kFileName, fileName);
  PutText(out, kInstallName, installName);
  PutNumber(out, kDiskIndex, diskIndex);
  PutNumber(out, kDiskCount, diskCount);
  PutNumber(out, kSliceOpen, sliceOpen);
  // The cast keeps the 32 bits of a signed value: -1 is stored as FFFFFFFF, and the cast in Parse
  // brings -1 back.
  PutNumber(out, kSliceOffset, static_cast<std::uint32_t>(sliceOffset));
  PutNumber(out, kTargetOffset, static_cast<std::uint32_t>(targetOffset));
  PutNumber(out, kFileSize, static_cast<std::uint32_t>(fileSize));
  PutText(out, kDestDir, destDir);
  return out;
}

// Nothing is judged here: a wrong signature, a foreign version or a negative size comes back as
// read, so the caller has to check them before relying on the record.
InstallBackup InstallBackup::Parse(const Record& in) {
  InstallBackup b;
  GetBytes(in, kSignature, b.signature);
  GetBytes(in, kVersion, b.version);
  b.fileName = GetText(in, kFileName);
  b.installName = GetText(in, kInstallName);
  // A two-byte field holds at most 65535, so narrowing loses nothing.
  b.diskIndex = static_cast<std::uint16_t>(GetNumber(in, kDiskIndex));
  b.diskCount = static_cast<std::uint16_t>(GetNumber(in, kDiskCount));
  b.sliceOpen = static_cast<std::uint8_t>(GetNumber(in, kSliceOpen));
  b.sliceOffset = static_cast<std::int32_t>(GetNumber(in, kSliceOffset));
  b.targetOffset = static_cast<std::int32_t>(GetNumber(in, kTargetOffset));
  b.fileSize = static_cast<std::int32_t>(GetNumber(in, kFileSize));
  b.destDir = GetText(in, kDestDir);
  return b;
}

}  // namespace installer
