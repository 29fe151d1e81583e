// The sums file: its byte layout, and the reader that takes only a whole, undamaged record.
#include "common/files/slice_sums.h"

#include <algorithm>

#include "common/files/paths.h"
#include "platform/crc32c.h"

namespace files {
namespace {

struct Field {
  std::size_t offset;
  std::size_t size;
  constexpr std::size_t end() const { return offset + size; }
};
// The fixed part, one field after the other without gaps.
constexpr Field kSignatureField{0, kSumsSignature.size()};
constexpr Field kVersionField{kSignatureField.end(), kSumsVersion.size()};
constexpr Field kFileNameLength{kVersionField.end(), 1};
constexpr Field kFileNameChars{kFileNameLength.end(), SliceSums::kFileNameRoom};
constexpr Field kFileSizeField{kFileNameChars.end(), sizeof(SliceSums::fileSize)};
constexpr Field kSliceCountField{kFileSizeField.end(), sizeof(SliceSums::sliceCount)};
constexpr Field kFileCrcField{kSliceCountField.end(), sizeof(SliceSums::fileCrc)};
constexpr Field kOriginalNameLength{kFileCrcField.end(), 1};
// Then the original name's bytes, the slices' entries, and the record's CRC.
constexpr Field kEntrySize{0, sizeof(SliceSum::size)};
constexpr Field kEntryCrc{kEntrySize.end(), sizeof(SliceSum::crc)};

// Every set already cut carries exactly these bytes.
static_assert(kVersionField.offset == 4 && kFileNameLength.offset == 6 && kFileNameChars.offset == 7);
static_assert(kFileSizeField.offset == 19 && kSliceCountField.offset == 23 && kFileCrcField.offset == 25);
static_assert(kOriginalNameLength.offset == 29 && kOriginalNameLength.end() == SliceSums::kHeaderSize);
static_assert(kEntryCrc.end() == SliceSums::kSliceEntrySize && SliceSums::kTrailerSize == 4);
static_assert(SliceSums::kMaxSize == 8281);

void Put(std::uint8_t* out, std::size_t at, std::size_t size, std::uint32_t value) {
  for (std::size_t i = 0; i < size; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get(const std::uint8_t* in, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return value;
}

std::size_t EntriesStart(std::size_t nameLength) { return SliceSums::kHeaderSize + nameLength; }

std::size_t RecordSize(std::size_t nameLength, std::size_t sliceCount) {
  return EntriesStart(nameLength) + sliceCount * SliceSums::kSliceEntrySize + SliceSums::kTrailerSize;
}

std::uint32_t CombinedCrc(const SliceSums& sums) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < sums.sliceCount; ++i)
    crc = platform::Crc32cCombine(crc, sums.slices[i].crc, static_cast<std::uint32_t>(sums.slices[i].size));
  return crc;
}

}  // namespace

std::size_t SliceSums::SerializedSize() const {
  return RecordSize(originalName.length(), std::min<std::size_t>(sliceCount, kMaxSlices));
}

std::size_t SliceSums::Serialize(std::uint8_t* out) const {
  const std::size_t size = SerializedSize();
  std::fill_n(out, size, std::uint8_t{0});
  std::copy(kSumsSignature.begin(), kSumsSignature.end(), out + kSignatureField.offset);
  std::copy(kSumsVersion.begin(), kSumsVersion.end(), out + kVersionField.offset);
  const std::size_t nameLength = std::min<std::size_t>(fileName.length(), kFileNameRoom);
  out[kFileNameLength.offset] = static_cast<std::uint8_t>(nameLength);
  for (std::size_t i = 0; i < nameLength; ++i) out[kFileNameChars.offset + i] = fileName[i];
  Put(out, kFileSizeField.offset, kFileSizeField.size, static_cast<std::uint32_t>(fileSize));
  const std::size_t count = std::min<std::size_t>(sliceCount, kMaxSlices);
  Put(out, kSliceCountField.offset, kSliceCountField.size, static_cast<std::uint32_t>(count));
  Put(out, kFileCrcField.offset, kFileCrcField.size, fileCrc);
  out[kOriginalNameLength.offset] = originalName.length();
  for (std::size_t i = 0; i < originalName.length(); ++i) out[kHeaderSize + i] = originalName[i];
  std::size_t at = EntriesStart(originalName.length());
  for (std::size_t i = 0; i < count; ++i, at += kSliceEntrySize) {
    Put(out, at + kEntrySize.offset, kEntrySize.size, static_cast<std::uint32_t>(slices[i].size));
    Put(out, at + kEntryCrc.offset, kEntryCrc.size, slices[i].crc);
  }
  Put(out, at, kTrailerSize, platform::Crc32cPlain(0, out, at));
  return size;
}

void SliceSums::Complete() { fileCrc = CombinedCrc(*this); }

SumsFault ParseSliceSums(const std::uint8_t* bytes, std::size_t size, SliceSums& out) {
  if (size < SliceSums::kMinSize || size > SliceSums::kMaxSize) return SumsFault::kSize;
  if (!std::equal(kSumsSignature.begin(), kSumsSignature.end(), bytes + kSignatureField.offset))
    return SumsFault::kSignature;
  if (!std::equal(kSumsVersion.begin(), kSumsVersion.end(), bytes + kVersionField.offset)) return SumsFault::kVersion;
  const std::size_t nameLength = bytes[kOriginalNameLength.offset];
  const auto count = static_cast<std::uint16_t>(Get(bytes, kSliceCountField.offset, kSliceCountField.size));
  if (count > SliceSums::kMaxSlices || RecordSize(nameLength, count) != size) return SumsFault::kSize;
  const std::size_t trailer = size - SliceSums::kTrailerSize;
  if (Get(bytes, trailer, SliceSums::kTrailerSize) != platform::Crc32cPlain(0, bytes, trailer))
    return SumsFault::kDamaged;

  out.fileName = ShortString(std::string_view(reinterpret_cast<const char*>(bytes + kFileNameChars.offset),
                                              std::min<std::size_t>(bytes[kFileNameLength.offset], SliceSums::kFileNameRoom)));
  out.fileSize = static_cast<std::int32_t>(Get(bytes, kFileSizeField.offset, kFileSizeField.size));
  out.sliceCount = count;
  out.fileCrc = Get(bytes, kFileCrcField.offset, kFileCrcField.size);
  out.originalName = ShortString(std::string_view(reinterpret_cast<const char*>(bytes + SliceSums::kHeaderSize), nameLength));
  std::int64_t total = 0;
  std::size_t at = EntriesStart(nameLength);
  for (std::size_t i = 0; i < count; ++i, at += SliceSums::kSliceEntrySize) {
    out.slices[i].size = static_cast<std::int32_t>(Get(bytes, at + kEntrySize.offset, kEntrySize.size));
    out.slices[i].crc = Get(bytes, at + kEntryCrc.offset, kEntryCrc.size);
    if (out.slices[i].size < 0) return SumsFault::kContents;
    total += out.slices[i].size;
  }
  if (out.fileName.empty() || count == 0 || out.fileSize < 0 || total != out.fileSize) return SumsFault::kContents;
  if (CombinedCrc(out) != out.fileCrc) return SumsFault::kContents;
  return SumsFault::kNone;
}

ShortString SumsFileName(const ShortString& fileName) { return StripExtension(fileName) + ".SUM"_k; }

}  // namespace files
