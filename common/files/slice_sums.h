#pragma once
// The sums file on the last floppy of a set: each slice's size and CRC-32C, the whole file's
// CRC-32C, the cut they belong to and, when the host shortened the file's name, its original
// name. The splitter writes it after the last slice; the installer checks the rebuilt file
// against it. A set without it (made by an older splitter, or with no room left on its last
// floppy) installs unchecked; so does one whose sums cannot be told to be of this very cut.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/short_string.h"

namespace files {

struct SliceSum {
  std::int32_t size = 0;
  std::uint32_t crc = 0;
};

// The record without its slices' entries: what the installer keeps, the entries passing by.
struct SumsHead {
  ShortString fileName;      // the 8.3 name of the set, as in the installation script
  std::int32_t fileSize = 0;
  std::uint16_t sliceCount = 0;
  std::uint32_t fileCrc = 0;
  // The cut they belong to: a number drawn for each cut.
  std::uint32_t cut = 0;
  ShortString originalName;  // UTF-8 bytes; empty when the 8.3 name is the file's own
};


struct SliceSums : SumsHead {
  static constexpr std::size_t kFileNameRoom = 12;
  static constexpr std::size_t kHeaderSize = 34;       // up to the original name
  static constexpr std::size_t kSliceEntrySize = 8;    // size, CRC
  static constexpr std::size_t kTrailerSize = 4;       // the record's own CRC
  // A set of at most 256 floppies (some 370 MB) carries sums: the splitter keeps each slice's
  // entry until the last floppy, and a DOS program has one 64 KiB segment for everything.
  static constexpr std::uint16_t kMaxSlices = 256;
  static constexpr std::size_t kMinSize = kHeaderSize + kSliceEntrySize + kTrailerSize;
  static constexpr std::size_t kMaxSize = kHeaderSize + ShortString::kMaxLength + kMaxSlices * kSliceEntrySize + kTrailerSize;

  std::array<SliceSum, kMaxSlices> slices{};

  // The record's length in bytes.
  std::size_t SerializedSize() const;
  // The whole file's CRC from the slices' sums.
  void Complete();
};

// Where the record's bytes go, and come from, a few at a time: no buffer of the record's whole
// length is needed (a program's large buffer is the host's). Each returns false when it cannot
// move all `count` bytes.
struct SumsSink {
  void* context;
  bool (*write)(void* context, const std::uint8_t* bytes, std::uint16_t count);
};
struct SumsSource {
  void* context;
  bool (*read)(void* context, std::uint8_t* bytes, std::uint16_t count);
  std::size_t size;  // of the whole record as it lies in its file
};

// Field by field, little-endian; the whole file's CRC as it is (Complete() sets it). False when
// the sink refused bytes.
bool WriteSliceSums(const SliceSums& sums, const SumsSink& sink);
// Into `out`, which holds at least SerializedSize() bytes; returns the length.
std::size_t SerializeSliceSums(const SliceSums& sums, std::uint8_t* out);

// Why a sums file cannot be used. The installer then installs as without one.
enum class SumsFault : std::uint8_t {
  kNone,
  kWrongSize,  // truncated, over-long, or not the length its counts give
  kForeign,    // not a sums file
  // Another format: a later one, or the first one, whose sets may carry the sums of an
  // earlier cut left on their last floppy (it names no cut).
  kOtherVersion,
  kDamaged,    // its own CRC does not match: the file itself was damaged
  kContents,   // sums that describe no file (no slice, sizes that do not add up)
};

// Each slice's entry as the reader meets it, in order, before the record's own CRC at its end
// has been seen: a reader that acts on them reads the file whole once first.
struct SumsEntries {
  void* context;
  void (*take)(void* context, std::uint16_t index, const SliceSum& sum);
};
// The record from `source`; `entries` (may be null) receives the slices' entries.
SumsFault ReadSliceSums(const SumsSource& source, SumsHead& head, const SumsEntries* entries);
// The record from memory, entries included.
SumsFault ParseSliceSums(const std::uint8_t* bytes, std::size_t size, SliceSums& out);

inline constexpr std::array<std::uint8_t, 4> kSumsSignature = {'T', 'S', 'U', 'M'};
inline constexpr std::array<std::uint8_t, 2> kSumsVersion = {'0', '2'};

// "ARCHIVE.SUM" for the set of ARCHIVE.ZIP: after the file, as its slices are.
ShortString SumsFileName(const ShortString& fileName);

}  // namespace files
