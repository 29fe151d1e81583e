// The sums file: its byte layout, and the reader that takes only a whole, undamaged record.
#include "common/files/slice_sums.h"

#include <algorithm>

#include "common/files/paths.h"
#include "common/files/record_codec.h"
#include "platform/crc32c.h"

namespace files {
namespace {

using namespace record;

// The fixed head, then the original name's bytes, the slices' entries, and the record's CRC.
constexpr Field kSignatureField = First(kSumsSignature.size());
// Each field starts where the one before it ends, so resizing or inserting one shifts every later
// field. The assertions below then refuse to compile, which protects sets already on floppies.
constexpr Field kVersionField = After(kSignatureField, kSumsVersion.size());
constexpr TextField kFileNameField = TextAfter(kVersionField, SliceSums::kFileNameRoom);
constexpr Field kFileSizeField = After(kFileNameField, sizeof(SliceSums::fileSize));
constexpr Field kSliceCountField = After(kFileSizeField, sizeof(SliceSums::sliceCount));
constexpr Field kFileCrcField = After(kSliceCountField, sizeof(SliceSums::fileCrc));
// A single byte: it can count to 255, and the name itself lies after the fixed head, from offset
// 34.
constexpr Field kOriginalNameLength = After(kFileCrcField, 1);
constexpr Field kCutField = After(kOriginalNameLength, sizeof(SumsHead::cut));
// Offsets within one entry, not within the record: the size at 0, the CRC at 4.
constexpr Field kEntrySize = First(sizeof(SliceSum::size));
constexpr Field kEntryCrc = After(kEntrySize, sizeof(SliceSum::crc));
constexpr Field kTrailer = First(SliceSums::kTrailerSize);

// Every set already cut carries exactly these bytes.
static_assert(kVersionField.offset == 4 && kFileNameField.length.offset == 6 && kFileNameField.chars.offset == 7);
static_assert(kFileSizeField.offset == 19 && kSliceCountField.offset == 23 && kFileCrcField.offset == 25);
static_assert(kOriginalNameLength.offset == 29 && kCutField.end() == SliceSums::kHeaderSize);
static_assert(kEntryCrc.end() == SliceSums::kSliceEntrySize && kTrailer.end() == 4);
// The longest record: 34 for the head, 255 for the name, 256 * 8 = 2048 for the entries and 4 for
// the trailer.
static_assert(SliceSums::kMaxSize == 2341);

using Head = Bytes<SliceSums::kHeaderSize>;
using Entry = Bytes<SliceSums::kSliceEntrySize>;
using Trailer = Bytes<SliceSums::kTrailerSize>;

std::size_t EntriesStart(std::size_t nameLength) { return SliceSums::kHeaderSize + nameLength; }

// With no original name and one slice this gives 34 + 0 + 8 + 4 = 46, which is kMinSize.
std::size_t RecordSize(std::size_t nameLength, std::size_t sliceCount) {
  return EntriesStart(nameLength) + sliceCount * SliceSums::kSliceEntrySize + SliceSums::kTrailerSize;
}

// Joins the slices' CRCs in file order, each with its slice's length, so no file byte is read
// again. Swapping two slices would generally give another result. It relies on sliceCount being at
// most kMaxSlices.
std::uint32_t CombinedCrc(const SliceSums& sums) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < sums.sliceCount; ++i)
    crc = platform::Crc32cCombine(crc, sums.slices[i].crc, static_cast<std::uint32_t>(sums.slices[i].size));
  return crc;
}

// The sink with the record's own CRC kept over every byte it takes.
struct SummedSink {
  const SumsSink& sink;
  std::uint32_t crc = 0;
  // Once false it stays false: the first refusal decides the result of the whole write.
  bool ok = true;
  template <std::size_t N>
  void Put(const Bytes<N>& part) { Put(part.data(), N); }
  void Put(const std::uint8_t* bytes, std::size_t count) {
    // An empty original name makes no call to the sink at all.
    if (count == 0) return;
    crc = platform::Crc32cPlain(crc, bytes, count);
    // The test of ok comes first, so after a refusal the sink is not called again and no later
    // part can land behind a gap.
    ok = ok && sink.write(sink.context, bytes, static_cast<std::uint16_t>(count));
  }
};

struct SummedSource {
  const SumsSource& source;
  std::uint32_t crc = 0;
  bool Get(std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return true;
    // The CRC takes in only bytes that were really delivered; a failed read leaves it as it was.
    if (!source.read(source.context, bytes, static_cast<std::uint16_t>(count))) return false;
    crc = platform::Crc32cPlain(crc, bytes, count);
    return true;
  }
};

// A little-endian number of the field's size.
std::uint32_t Number(const std::uint8_t* bytes, Field field) {
  std::uint32_t value = 0;
  // Runs from the highest byte down: for the two bytes 2C 01 (hex), value is first 01, then 012C,
  // which is 300.
  for (std::size_t i = field.size; i-- > 0;) value = value << 8 | bytes[field.offset + i];
  return value;
}

struct Memory {
  std::uint8_t* at;
  const std::uint8_t* end;
};

bool MemoryWrite(void* context, const std::uint8_t* bytes, std::uint16_t count) {
  auto& memory = *static_cast<Memory*>(context);
  // No bound is tested here: the caller's buffer must hold the full SerializedSize() bytes.
  std::copy_n(bytes, count, memory.at);
  memory.at += count;
  return true;
}

bool MemoryRead(void* context, std::uint8_t* bytes, std::uint16_t count) {
  auto& memory = *static_cast<Memory*>(context);
  // All or nothing: when too few bytes remain, nothing is copied and the position does not move.
  if (memory.end - memory.at < count) return false;
  std::copy_n(memory.at, count, bytes);
  memory.at += count;
  return true;
}

}  // namespace

// Limits the count just as WriteSliceSums does, so the length announced is the length written.
std::size_t SliceSums::SerializedSize() const {
  return RecordSize(originalName.length(), std::min<std::size_t>(sliceCount, kMaxSlices));
}

// Call it once the slices and sliceCount are final and before writing, since WriteSliceSums stores
// fileCrc as it finds it.
void SliceSums::Complete() { fileCrc = CombinedCrc(*this); }

bool WriteSliceSums(const SliceSums& sums, const SumsSink& sink) {
  // The limited count goes into the head and also bounds the loop, so the record's length always
  // agrees with the count it states.
  const std::size_t count = std::min<std::size_t>(sums.sliceCount, SliceSums::kMaxSlices);
  SummedSink out{sink};
  Head head{};
  PutBytes(head, kSignatureField, kSumsSignature);
  PutBytes(head, kVersionField, kSumsVersion);
  PutText(head, kFileNameField, sums.fileName);
  PutNumber(head, kFileSizeField, static_cast<std::uint32_t>(sums.fileSize));
  PutNumber(head, kSliceCountField, static_cast<std::uint32_t>(count));
  PutNumber(head, kFileCrcField, sums.fileCrc);
  PutNumber(head, kOriginalNameLength, sums.originalName.length());
  PutNumber(head, kCutField, sums.cut);
  out.Put(head);
  out.Put(reinterpret_cast<const std::uint8_t*>(sums.originalName.view().data()), sums.originalName.length());
  for (std::size_t i = 0; i < count; ++i) {
    Entry entry{};
    PutNumber(entry, kEntrySize, static_cast<std::uint32_t>(sums.slices[i].size));
    PutNumber(entry, kEntryCrc, sums.slices[i].crc);
    out.Put(entry);
  }
  Trailer trailer{};
  // The CRC is taken before the trailer is put, so it covers the head, the name and the entries
  // but not itself.
  PutNumber(trailer, kTrailer, out.crc);
  out.Put(trailer);
  return out.ok;
}

std::size_t SerializeSliceSums(const SliceSums& sums, std::uint8_t* out) {
  Memory memory{out, out + SliceSums::kMaxSize};
  // The result can be dropped because MemoryWrite never refuses; the length follows from how far
  // the position moved.
  WriteSliceSums(sums, SumsSink{&memory, MemoryWrite});
  return static_cast<std::size_t>(memory.at - out);
}

// The installer carries this reader on its floppy: it is kept small (plain offsets of the layout
// above, one number reader) rather than going through the record codec's templates.
SumsFault ReadSliceSums(const SumsSource& source, SumsHead& out, const SumsEntries* entries) {
  const std::size_t size = source.size;
  if (size < SliceSums::kMinSize || size > SliceSums::kMaxSize) return SumsFault::kWrongSize;
  SummedSource in{source};
  std::uint8_t head[SliceSums::kHeaderSize];
  if (!in.Get(head, sizeof head)) return SumsFault::kWrongSize;
  if (!std::equal(kSumsSignature.begin(), kSumsSignature.end(), head + kSignatureField.offset)) return SumsFault::kForeign;
  if (!std::equal(kSumsVersion.begin(), kSumsVersion.end(), head + kVersionField.offset)) return SumsFault::kOtherVersion;
  const std::size_t nameLength = head[kOriginalNameLength.offset];
  const auto count = static_cast<std::uint16_t>(Number(head, kSliceCountField));
  // The length must match exactly: a 5-byte name and 3 slices need 34 + 5 + 24 + 4 = 67 bytes. The
  // limit on count also keeps each index passed to `entries` below kMaxSlices.
  if (count > SliceSums::kMaxSlices || RecordSize(nameLength, count) != size) return SumsFault::kWrongSize;

  // The length byte could say up to 255, but the field has room for 12 characters; without the
  // limit the name would run into the fields behind it.
  const std::size_t fileNameLength = std::min<std::size_t>(head[kFileNameField.length.offset], SliceSums::kFileNameRoom);
  // From here on `out` is being filled, before the record's CRC is checked: its contents count
  // only when the result is kNone.
  out.fileName = ShortString(std::string_view(reinterpret_cast<const char*>(head + kFileNameField.chars.offset), fileNameLength));
  out.fileSize = static_cast<std::int32_t>(Number(head, kFileSizeField));
  out.sliceCount = count;
  out.fileCrc = Number(head, kFileCrcField);
  out.cut = Number(head, kCutField);
  out.originalName = ShortString();
  // nameLength came from one byte, so it cannot exceed the string's 255 characters. The length is
  // set only after the bytes have arrived.
  if (!in.Get(reinterpret_cast<std::uint8_t*>(out.originalName.room()), nameLength)) return SumsFault::kWrongSize;
  out.originalName.SetLength(nameLength);
  // 64 bits, because 256 sizes of up to 2 GB each would overflow 32 and might wrap round to the
  // expected size.
  std::int64_t total = 0;
  bool sizesSound = true;
  std::uint8_t entry[SliceSums::kSliceEntrySize];
  for (std::size_t i = 0; i < count; ++i) {
    if (!in.Get(entry, sizeof entry)) return SumsFault::kWrongSize;
    const SliceSum sum{static_cast<std::int32_t>(Number(entry, kEntrySize)), Number(entry, kEntryCrc)};
    if (entries != nullptr) entries->take(entries->context, static_cast<std::uint16_t>(i), sum);
    // A negative size could be hidden by the sum: 150 and -50 add up to a believable 100. It is
    // only noted here, so that a damaged record is still reported as kDamaged.
    sizesSound = sizesSound && sum.size >= 0;
    total += sum.size;
  }
  // Kept before the trailer is read, because Get would add the trailer's own bytes to in.crc.
  const std::uint32_t crc = in.crc;
  std::uint8_t trailer[SliceSums::kTrailerSize];
  if (!in.Get(trailer, sizeof trailer)) return SumsFault::kWrongSize;
  if (Number(trailer, kTrailer) != crc) return SumsFault::kDamaged;
  // Under a sound CRC of its own the record is as its writer made it, whole-file sum included;
  // what remains are sums that describe no file.
  if (!sizesSound || out.fileName.empty() || count == 0 || total != out.fileSize) return SumsFault::kContents;
  return SumsFault::kNone;
}

SumsFault ParseSliceSums(const std::uint8_t* bytes, std::size_t size, SliceSums& out) {
  // The cast only lets reader and writer share Memory; MemoryRead copies from these bytes and
  // never changes them.
  Memory memory{const_cast<std::uint8_t*>(bytes), bytes + size};
  // `out` serves twice: as the head that is filled and as the context that receives the entries.
  // Slots from sliceCount on keep whatever they held before.
  const SumsEntries store{&out, [](void* context, std::uint16_t index, const SliceSum& sum) {
                            static_cast<SliceSums*>(context)->slices[index] = sum;
                          }};
  return ReadSliceSums(SumsSource{&memory, MemoryRead, size}, out, &store);
}

ShortString SumsFileName(const ShortString& fileName) { return StripExtension(fileName) + ".SUM"_k; }

}  // namespace files
