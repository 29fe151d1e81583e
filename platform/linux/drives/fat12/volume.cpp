// A FAT12 volume: the boot sector's geometry, the FAT and the directory sectors in memory, the
// file data read and written straight on the medium. The order of the writes is described in
// fat12_volume.h.
#include "platform/linux/drives/fat12/volume.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/linux/drives/dos_errors.h"
#include "platform/linux/drives/fat12/little_endian.h"

namespace platform::fat12 {
namespace {

constexpr std::uint16_t kEndOfChain = 0xFFF;
constexpr std::uint16_t kFirstEndMark = 0xFF8;
constexpr std::uint16_t kBadCluster = 0xFF7;
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kLongNamePart = 0x0F;
constexpr std::uint8_t kFileExists = 80;
constexpr std::uint32_t kLargestSize = 0xFFFFFFFF;
// Bytes appended to a file go out in pieces that end on this boundary of the image, so that the
// host takes whole pages in large runs, and its FAT and entry are written once a piece instead of
// once a block.
constexpr std::uint32_t kPiece = 256 * 1024;
constexpr std::uint32_t kLargestBlock = 65535;
constexpr std::uint32_t kPage = 4096;
// Host room kept aside before bytes are held back: the host's own needs and the space taken ahead
// of the clusters (ReserveFor).
constexpr std::int64_t kRoomMargin = kPiece + (1 << 20);


std::uint8_t ReadError(int e) { return DosErrorFromErrno(e, platform::Medium::kRead); }
// A medium that can only be read (an image or a device opened read-only) is a write-protected
// floppy, as DOS reports one; a read-only mounted folder keeps 5, whose text says as much.
std::uint8_t WriteError(int e) { return e == EROFS ? kWriteProtected : DosErrorFromErrno(e, platform::Medium::kChange); }

bool IsLongNamePart(const std::uint8_t* entry) { return (entry[11] & 0x3F) == kLongNamePart; }

// The checksum of a short name that its long-name parts carry.
std::uint8_t LongNameChecksum(const std::uint8_t* name) {
  std::uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

// Where a directory entry lies: its sector and its number in that sector.
struct Slot {
  std::uint32_t sector = 0;
  std::uint16_t index = 0;
  bool operator==(const Slot&) const = default;
};

// Where a file's chain was last walked to, and its length and last cluster: a file read or
// written block after block goes on from there instead of from its first cluster. Valid while
// no link of the volume has changed since it was taken (`links` equal to the volume's count).
struct ChainCursor {
  std::uint64_t links = 0;  // 0: not known
  std::uint32_t index = 0;  // `cluster` is the chain's cluster number `index`
  std::uint16_t cluster = 0;
  std::uint32_t length = 0;
  std::uint16_t last = 0;
};

// A file open through one or more handles: what its entry will say.
struct Node {
  Slot slot;
  std::uint16_t first = 0;
  std::uint32_t size = 0;
  int handles = 0;
  ChainCursor chain;
};

struct OpenFile {
  int node = -1;  // -1: a free handle
  bool write = false;
};

// Bytes appended to one file that are not on the medium yet: neither its FAT nor its entry knows
// them. The file's next appending write adds to them; anything else that looks at the volume
// writes them out first.
struct Carried {
  int node = -1;            // -1: nothing carried
  std::uint32_t at = 0;     // the file's position of the first one: its size on the medium
  std::uint32_t count = 0;
  std::uint32_t clusters = 0;  // free clusters they will take
  std::uint64_t base = 0;   // where the file's position 0 would lie on the medium, were it in one run
  std::uint8_t* bytes = nullptr;
  std::unique_ptr<std::uint8_t[]> store;
};

struct CachedSector {
  std::uint32_t sector;
  bool dirty;
  std::vector<std::uint8_t> bytes;
};

// Walks the entries of a directory, sector by sector along its chain.
struct Cursor {
  std::uint16_t first = 0;  // 0: the root directory
  std::uint16_t cluster = 0;
  std::uint32_t n = 0;      // sector number within the directory
  std::uint32_t steps = 0;  // clusters followed, bounded so that a looping chain ends
  std::uint16_t index = 0;
  std::uint32_t sector = 0;
  std::uint8_t* bytes = nullptr;
  std::uint8_t* Entry() const { return bytes + index * 32; }
  Slot At() const { return {sector, index}; }
};

// What a look-up in one directory found.
struct Found {
  bool found = false;
  Slot slot;
  std::uint8_t entry[32] = {};
  bool hasFree = false;  // the first unused entry, where a new one can go
  Slot free;
  bool hasAfterEnd = false;  // the entry after a never-used one taken as free: it must end the
  Slot afterEnd;             // directory in turn, whatever bytes it holds
  Slot longName[20];  // the long-name parts right before the entry
  int longNames = 0;
};

}  // namespace

std::uint32_t LocalDosTime() {
  std::time_t now = std::time(nullptr);
  std::tm t {};
  ::localtime_r(&now, &t);
  if (t.tm_year < 80) return (1u << 5 | 1u) << 16;  // before 1980, which DOS cannot store
  if (t.tm_year > 80 + 127) t.tm_year = 80 + 127;
  std::uint32_t date = static_cast<std::uint32_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return date << 16 | time;
}

struct Volume::Impl {
  Volume* owner = nullptr;
  std::unique_ptr<Medium> medium;
  std::uint32_t sectorBytes = 0, clusterSectors = 0, clusterBytes = 0;
  std::uint32_t fatStart = 0, fatSectors = 0, fats = 0, rootStart = 0, rootSectors = 0, dataStart = 0;
  std::uint32_t maxCluster = 0;  // clusters are 2..maxCluster
  std::uint32_t serial = 0;
  std::vector<std::uint8_t> boot;
  std::vector<std::uint8_t> fat;  // the first copy, as the medium will hold it
  std::vector<bool> fatDirty;     // per FAT sector: not yet written to every copy
  std::uint64_t links = 1;        // changes of the FAT so far: what a ChainCursor is valid for
  std::uint32_t freeFrom = 2;     // every cluster below it is in use: where a search for free ones starts
  std::uint32_t freeClusters = 0;
  std::uint64_t reservedTo = 0;   // the host's space is taken for the data area up to there
  Carried carried;
  std::int64_t roomLeft = -1;     // host bytes that may still be held back before it is asked again
  std::vector<CachedSector> cache;
  bool releasing = false;  // the pending change gives space back: entries go out before the FAT
  std::vector<Node> nodes;
  std::vector<OpenFile> files;
  bool damaged = false;
  std::string why;
  std::uint32_t lost = 0;  // clusters found taken that no file needs

  std::uint64_t Offset(std::uint32_t sector) const { return std::uint64_t{sector} * sectorBytes; }
  std::uint32_t ClusterSector(std::uint16_t cluster) const { return dataStart + (cluster - 2u) * clusterSectors; }
  bool IsData(std::uint32_t cluster) const { return cluster >= 2 && cluster <= maxCluster; }

  std::uint16_t Next(std::uint32_t cluster) const {
    std::uint32_t at = cluster + cluster / 2;
    unsigned pair = Get16(&fat[at]);
    return static_cast<std::uint16_t>(cluster & 1 ? pair >> 4 : pair & 0xFFF);
  }

  void SetNext(std::uint32_t cluster, std::uint16_t value) {
    ++links;
    const bool wasFree = Next(cluster) == 0;
    if (wasFree != (value == 0) && IsData(cluster)) freeClusters += value == 0 ? 1u : -1u;
    if (value == 0 && cluster < freeFrom) freeFrom = cluster;
    std::uint32_t at = cluster + cluster / 2;
    unsigned pair = Get16(&fat[at]);
    pair = cluster & 1 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | value;
    Put16(&fat[at], pair);
    fatDirty[at / sectorBytes] = true;
    fatDirty[(at + 1) / sectorBytes] = true;
  }

  std::uint8_t Parse(std::uint64_t mediumSize) {
    const std::uint8_t* b = boot.data();
    auto refuse = [&](const char* reason, std::uint8_t error) {
      why = reason;
      return error;
    };
    if (b[0] != 0xEB && b[0] != 0xE9 && !(b[510] == 0x55 && b[511] == 0xAA)) return refuse("pas de secteur de démarrage", kGeneralFailure);
    sectorBytes = Get16(b + 11);
    clusterSectors = b[13];
    std::uint32_t reserved = Get16(b + 14), rootEntries = Get16(b + 17), total = Get16(b + 19);
    if (total == 0) total = Get32(b + 32);
    fats = b[16];
    fatSectors = Get16(b + 22);
    bool powers = (sectorBytes & (sectorBytes - 1)) == 0 && clusterSectors != 0 && (clusterSectors & (clusterSectors - 1)) == 0;
    if (!powers || sectorBytes < 512 || sectorBytes > 4096 || reserved == 0 || fats < 1 || fats > 2 ||
        rootEntries == 0 || fatSectors == 0 || b[21] < 0xF0) {
      return refuse("pas de secteur de démarrage FAT", kGeneralFailure);
    }
    clusterBytes = sectorBytes * clusterSectors;
    rootSectors = (rootEntries * 32 + sectorBytes - 1) / sectorBytes;
    fatStart = reserved;
    rootStart = reserved + fats * fatSectors;
    dataStart = rootStart + rootSectors;
    if (std::uint64_t{total} * sectorBytes > kLargestFloppy || mediumSize > kLargestFloppy) {
      return refuse("plus grand qu'une disquette", kGeneralFailure);
    }
    if (total <= dataStart) return refuse("pas de secteur de démarrage FAT", kGeneralFailure);
    std::uint32_t clusters = (total - dataStart) / clusterSectors;
    if (clusters == 0 || clusters >= 4085) return refuse("pas en FAT12", kGeneralFailure);
    maxCluster = clusters + 1;
    if (std::uint64_t{fatSectors} * sectorBytes < maxCluster + maxCluster / 2 + 2) return refuse("FAT trop petite", kGeneralFailure);
    if (mediumSize < std::uint64_t{total} * sectorBytes) return refuse("plus court que ne le dit son secteur de démarrage", kReadFault);
    serial = b[38] == 0x29 ? Get32(b + 39) : 0;
    return 0;
  }

  void Damage(const char* reason) {
    if (!damaged) why = reason;
    damaged = true;
  }

  // A directory sector, read into the cache once.
  std::uint8_t* Sector(std::uint32_t sector, std::uint8_t& error) {
    for (CachedSector& c : cache) {
      if (c.sector == sector) return c.bytes.data();
    }
    std::vector<std::uint8_t> bytes(sectorBytes);
    if (int e = medium->Read(Offset(sector), bytes.data(), sectorBytes); e != 0) {
      error = ReadError(e);
      return nullptr;
    }
    cache.push_back({sector, false, std::move(bytes)});
    return cache.back().bytes.data();
  }

  void MarkDirty(std::uint32_t sector) {
    for (CachedSector& c : cache) {
      if (c.sector == sector) c.dirty = true;
    }
  }

  // The next entry of a directory; false at the end of its sectors, or with `error` set when
  // a sector cannot be read.
  bool Step(Cursor& c, std::uint8_t& error) {
    if (c.bytes != nullptr && ++c.index < sectorBytes / 32) return true;
    std::uint32_t n = c.bytes == nullptr ? 0 : c.n + 1;
    if (c.first == 0) {
      if (n >= rootSectors) return false;
      c.sector = rootStart + n;
    } else {
      if (n == 0) {
        c.cluster = c.first;
      } else if (n % clusterSectors == 0) {
        c.cluster = Next(c.cluster);
        if (++c.steps > maxCluster) return false;
      }
      if (!IsData(c.cluster)) return false;
      c.sector = ClusterSector(c.cluster) + n % clusterSectors;
    }
    c.n = n;
    c.index = 0;
    c.bytes = Sector(c.sector, error);
    return c.bytes != nullptr;
  }

  std::uint8_t FindIn(std::uint16_t directory, const std::uint8_t* name, Found& f) {
    Cursor c;
    c.first = directory;
    std::uint8_t error = 0;
    while (Step(c, error)) {
      const std::uint8_t* e = c.Entry();
      bool end = e[0] == 0;
      if (end || e[0] == kDeleted) {
        if (!f.hasFree) f.free = c.At();
        f.hasFree = true;
        f.longNames = 0;
        if (!end) continue;
        // Nothing follows the first never-used entry.
        if (c.At() == f.free && Step(c, error)) {
          f.hasAfterEnd = true;
          f.afterEnd = c.At();
        }
        break;
      }
      if (IsLongNamePart(e)) {
        if (f.longNames < 20) f.longName[f.longNames++] = c.At();
        continue;
      }
      if ((e[11] & kVolumeLabel) == 0 && std::memcmp(e, name, 11) == 0) {
        f.found = true;
        f.slot = c.At();
        std::memcpy(f.entry, e, 32);
        return 0;
      }
      f.longNames = 0;
    }
    return error;
  }

  // The directory (first cluster, 0 for the root) that `count` names lead to.
  std::uint8_t Walk(const Path& path, std::size_t count, std::uint16_t& directory, Path* stored) {
    directory = 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t name[11];
      if (!PackName(path[i], name)) return kPathNotFound;
      Found f;
      if (std::uint8_t e = FindIn(directory, name, f); e != 0) return e;
      if (!f.found || (f.entry[11] & kDirectoryAttribute) == 0) return kPathNotFound;
      directory = static_cast<std::uint16_t>(Get16(f.entry + 26));
      if (!IsData(directory)) return kPathNotFound;
      if (stored != nullptr) stored->push_back(UnpackName(f.entry));
    }
    return 0;
  }

  // The parent directory of the last name, the name packed, and what the parent holds of it.
  // `nameError` is what a name that DOS cannot store gives.
  std::uint8_t Locate(const Path& path, std::uint16_t& parent, std::uint8_t* name, Found& f, std::uint8_t nameError) {
    if (std::uint8_t e = Walk(path, path.size() - 1, parent, nullptr); e != 0) return e;
    if (!PackName(path.back(), name)) return nameError;
    return FindIn(parent, name, f);
  }

  bool ClusterAt(std::uint16_t first, std::uint32_t index, std::uint16_t& cluster) const {
    if (index > maxCluster || !IsData(first)) return false;
    cluster = first;
    for (std::uint32_t i = 0; i < index; ++i) {
      cluster = Next(cluster);
      if (!IsData(cluster)) return false;
    }
    return true;
  }

  std::uint32_t ChainLength(std::uint16_t first, std::uint16_t& last) const {
    std::uint32_t length = 0;
    for (std::uint16_t c = first; IsData(c) && length <= maxCluster; c = Next(c)) {
      last = c;
      ++length;
    }
    return length;
  }

  // The node's cursor, walked whole again when a link changed since it was taken.
  ChainCursor& Chain(Node& node) {
    ChainCursor& chain = node.chain;
    if (chain.links != links) {
      chain.last = 0;
      chain.length = ChainLength(node.first, chain.last);
      chain.index = 0;
      chain.cluster = node.first;
      chain.links = links;
    }
    return chain;
  }

  // The chain's links changed only from its cluster `length` on: what the cursor knows before
  // it still holds.
  void Rechained(Node& node, std::uint32_t length, std::uint16_t last) {
    ChainCursor& chain = node.chain;
    chain.length = length;
    chain.last = last;
    if (chain.index >= length || chain.cluster == 0) {
      chain.index = 0;
      chain.cluster = node.first;
    }
    chain.links = links;
  }

  // The chain's cluster number `index`, from the cursor when it lies before it.
  bool ClusterOf(Node& node, std::uint32_t index, std::uint16_t& cluster) {
    ChainCursor& chain = Chain(node);
    if (index >= chain.length) return false;
    if (index < chain.index) {
      chain.index = 0;
      chain.cluster = node.first;
    }
    for (; chain.index < index; ++chain.index) {
      chain.cluster = Next(chain.cluster);
      if (!IsData(chain.cluster)) return false;
    }
    cluster = chain.cluster;
    return true;
  }

  void FreeChain(std::uint16_t cluster) {
    while (IsData(cluster)) {
      std::uint16_t next = Next(cluster);
      SetNext(cluster, 0);
      cluster = next;  // a freed entry reads 0: even a looping chain ends here
    }
  }

  // Moves bytes between memory (zeros when `buffer` is null and writing) and the chain of a
  // file, whose clusters must already be there, in runs of consecutive clusters.
  std::uint8_t Transfer(Node& node, std::uint32_t position, std::uint8_t* buffer, std::uint32_t count,
                        bool write, std::uint32_t& done) {
    static const std::uint8_t zeros[4096] = {};
    done = 0;
    if (count == 0) return 0;
    const std::uint8_t broken = write ? kWriteFault : kReadFault;
    std::uint16_t c = 0;
    std::uint32_t index = position / clusterBytes;
    if (!ClusterOf(node, index, c)) return broken;
    std::uint32_t inCluster = position % clusterBytes;
    while (done < count) {
      std::uint16_t start = c;
      std::uint32_t run = clusterBytes - inCluster;
      while (done + run < count && Next(c) == c + 1u && IsData(c + 1u)) {
        ++c;
        ++index;
        run += clusterBytes;
      }
      node.chain.index = index;  // the cursor follows: no link changes during a transfer
      node.chain.cluster = c;
      run = std::min(run, count - done);
      std::uint64_t at = Offset(ClusterSector(start)) + inCluster;
      int e = 0;
      if (!write) {
        e = medium->Read(at, buffer + done, run);
      } else if (buffer != nullptr) {
        e = medium->Write(at, buffer + done, run);
      } else {
        for (std::uint32_t put = 0; put < run && e == 0; put += sizeof zeros) {
          e = medium->Write(at + put, zeros, std::min<std::uint32_t>(sizeof zeros, run - put));
        }
      }
      if (e != 0) return write ? WriteError(e) : ReadError(e);
      done += run;
      inCluster = 0;
      if (done < count) {
        c = Next(c);
        ++index;
        if (!IsData(c)) return broken;
      }
    }
    return 0;
  }

  // Each run of changed FAT sectors in one write to each copy, the first copy first.
  std::uint8_t WriteFat() {
    for (std::uint32_t s = 0; s < fatSectors; ++s) {
      if (!fatDirty[s]) continue;
      std::uint32_t end = s + 1;
      while (end < fatSectors && fatDirty[end]) ++end;
      const std::size_t bytes = std::size_t{end - s} * sectorBytes;
      for (std::uint32_t copy = 0; copy < fats; ++copy) {
        if (int e = medium->Write(Offset(fatStart + copy * fatSectors + s), &fat[s * sectorBytes], bytes); e != 0) {
          return WriteError(e);
        }
      }
      for (; s < end; ++s) fatDirty[s] = false;
    }
    return 0;
  }

  std::uint8_t WriteDirectories() {
    for (CachedSector& c : cache) {
      if (!c.dirty) continue;
      if (int e = medium->Write(Offset(c.sector), c.bytes.data(), sectorBytes); e != 0) return WriteError(e);
      c.dirty = false;
    }
    return 0;
  }

  // What is still pending goes out, in the order its change needs.
  std::uint8_t Commit() {
    std::uint8_t e = releasing ? WriteDirectories() : WriteFat();
    if (e == 0) e = releasing ? WriteFat() : WriteDirectories();
    if (e == 0) releasing = false;
    return e;
  }

  bool There() const { return medium->Check() == 0; }

  // The medium is there, and the bytes held back are on it.
  std::uint8_t Ready() {
    if (!There()) return kDriveNotReady;
    return WriteCarried();
  }

  // Before a change: the medium is there, the volume may be written, nothing is left pending.
  std::uint8_t ReadyToChange() {
    if (std::uint8_t e = Ready(); e != 0) return e;
    if (damaged) return kWriteFault;
    return Commit();
  }

  // The entry in the cache (it was read when the file was found).
  std::uint8_t* EntryAt(Slot slot) {
    std::uint8_t error = 0;
    std::uint8_t* sector = Sector(slot.sector, error);
    return sector == nullptr ? nullptr : sector + slot.index * 32;
  }

  void Stamp(std::uint8_t* entry) const {
    std::uint32_t now = owner->clock();
    Put16(entry + 22, now & 0xFFFF);
    Put16(entry + 24, now >> 16);
  }

  // The node's first cluster and size, and the time of the change, into its entry.
  void UpdateEntry(const Node& node) {
    std::uint8_t* entry = EntryAt(node.slot);
    if (entry == nullptr) return;
    entry[11] |= kArchiveAttribute;
    Put16(entry + 26, node.first);
    Put32(entry + 28, node.size);
    Stamp(entry);
    MarkDirty(node.slot.sector);
  }

  // Up to `wanted` free clusters, first free from the start (from the first that may be free).
  std::vector<std::uint16_t> Allocate(std::uint32_t wanted) {
    std::vector<std::uint16_t> got;
    if (wanted == 0) return got;
    got.reserve(std::min(wanted, freeClusters));
    for (std::uint32_t c = freeFrom; c <= maxCluster && got.size() < wanted; ++c) {
      if (Next(c) == 0) got.push_back(static_cast<std::uint16_t>(c));
    }
    freeFrom = got.empty() ? maxCluster + 1 : got[0];
    return got;
  }

  // Space on the host for the clusters taken, and a MiB ahead of them, where the next ones
  // will be taken.
  void ReserveFor(const std::vector<std::uint16_t>& got) {
    constexpr std::uint64_t kAhead = 1 << 20;
    const std::uint64_t end = Offset(ClusterSector(static_cast<std::uint16_t>(maxCluster))) + clusterBytes;
    const std::uint64_t from = Offset(ClusterSector(got.front()));
    const std::uint64_t to = Offset(ClusterSector(got.back())) + clusterBytes;
    if (to <= reservedTo && from < reservedTo) return;
    reservedTo = std::min(end, std::max(to, from + kAhead));
    if (reservedTo > from) medium->Reserve(from, reservedTo - from);
  }

  // Where on the medium a file's byte at `position` goes: in its chain, or else at the first free
  // cluster, where its next cluster will be taken.
  std::uint64_t PlaceOf(Node& node, std::uint32_t position) {
    std::uint16_t c = 0;
    if (ClusterOf(node, position / clusterBytes, c)) return Offset(ClusterSector(c)) + position % clusterBytes;
    for (std::uint32_t f = freeFrom; f <= maxCluster; ++f) {
      if (Next(f) == 0) return Offset(ClusterSector(static_cast<std::uint16_t>(f)));
    }
    return 0;
  }

  // Where bytes bound for `mediumOffset` are held: a quarter of a page off their place within a
  // page, since a copy between addresses a whole number of pages apart runs far slower.
  std::uint8_t* HoldFor(std::uint64_t mediumOffset) {
    if (carried.store == nullptr) carried.store.reset(new std::uint8_t[kPiece + 2 * kPage]);
    const auto address = reinterpret_cast<std::uintptr_t>(carried.store.get());
    const std::uint64_t wanted = (mediumOffset + kPage / 4) % kPage;
    return carried.store.get() + (wanted + kPage - address % kPage) % kPage;
  }

  void ForgetCarried() {
    carried.node = -1;
    carried.count = carried.clusters = 0;
  }

  // Whether a write may be held back: it appends to the file (the one holding bytes back, if
  // any), the floppy has the clusters for it, so that a full floppy still gives its short write
  // at once, and the host has room for it, so that a full host disk fails this write.
  bool Carriable(int index, std::uint32_t position, std::uint32_t count) {
    const bool mine = carried.node == index;
    if (carried.node >= 0 && !mine) return false;
    Node& node = nodes[index];
    if (position != (mine ? carried.at + carried.count : node.size) || count > kLargestBlock || kLargestSize - position < count) {
      return false;
    }
    const std::uint64_t clusters = (std::uint64_t{position} + count + clusterBytes - 1) / clusterBytes;
    if (clusters > Chain(node).length + std::uint64_t{freeClusters}) return false;
    if (roomLeft < count) roomLeft = medium->Room() - kRoomMargin - (mine ? carried.count : 0);
    if (roomLeft < count) return false;
    roomLeft -= count;
    return true;
  }

  // What is held back goes out (its data, then its FAT, then its entry); what did not reach the
  // medium stays held.
  std::uint8_t WriteCarried() {
    if (carried.node < 0 || carried.count == 0) {
      ForgetCarried();
      return 0;
    }
    Node& node = nodes[carried.node];
    std::uint32_t moved = 0;
    std::uint8_t e = Put(node, carried.at, carried.bytes, carried.count, moved);
    const std::uint32_t reached = node.size > carried.at ? std::min(node.size - carried.at, carried.count) : 0;
    if (reached == carried.count) {
      carried.at = node.size;
      carried.count = carried.clusters = 0;
      carried.bytes = HoldFor(carried.base + carried.at);
      return e;
    }
    std::memmove(carried.bytes, carried.bytes + reached, carried.count - reached);
    carried.at += reached;
    carried.count -= reached;
    return e != 0 ? e : kWriteFault;
  }

  // An appending write held back (see Carriable), until it completes a piece: the piece goes out
  // then, and a failure counts against this write, which is not done (the bytes of earlier ones
  // that did not reach the medium stay held), so that its retry writes the same piece again.
  std::uint8_t Append(int index, const std::uint8_t* buffer, std::uint32_t count, std::uint32_t& done) {
    Node& node = nodes[index];
    if (carried.node < 0) {
      carried.node = index;
      carried.at = node.size;
      carried.count = 0;
      carried.base = PlaceOf(node, node.size) - node.size;
      carried.bytes = HoldFor(carried.base + node.size);
    }
    const std::uint32_t position = carried.at + carried.count;
    const std::uint64_t start = carried.base + carried.at;
    const std::uint64_t boundary = (start + carried.count + count) / kPiece * kPiece;
    const std::uint32_t head = boundary > start ? static_cast<std::uint32_t>(boundary - start) - carried.count : count;
    std::memcpy(carried.bytes + carried.count, buffer, head);
    carried.count += head;
    if (boundary > start) {
      if (std::uint8_t e = WriteCarried(); e != 0) {
        if (carried.at + carried.count > position) carried.count = position > carried.at ? position - carried.at : 0;
        if (carried.count == 0) ForgetCarried();
        return e;
      }
      std::memcpy(carried.bytes, buffer + head, count - head);
      carried.count = count - head;
    }
    const std::uint64_t clusters = (std::uint64_t{carried.at} + carried.count + clusterBytes - 1) / clusterBytes;
    const std::uint32_t has = Chain(node).length;
    carried.clusters = clusters > has ? static_cast<std::uint32_t>(clusters - has) : 0;
    done = count;
    return 0;
  }

  // Writes `count` bytes at `position` (zeros for a gap after the end, and for all of it when
  // `buffer` is null), growing the chain as needed. The data first, then the FAT, then the entry.
  std::uint8_t Put(Node& node, std::uint32_t position, const std::uint8_t* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{position} + count, kLargestSize));
    const ChainCursor& chain = Chain(node);
    const std::uint16_t last = chain.last;
    const std::uint32_t had = chain.length;
    const std::uint16_t lastMark = had > 0 ? Next(last) : 0;
    const std::uint32_t oldSize = node.size;
    std::uint64_t target = std::max(end, oldSize);
    std::uint32_t wanted = static_cast<std::uint32_t>((target + clusterBytes - 1) / clusterBytes);
    std::vector<std::uint16_t> got = Allocate(wanted > had ? wanted - had : 0);
    if (!got.empty()) ReserveFor(got);
    std::uint64_t room = std::uint64_t{had + static_cast<std::uint32_t>(got.size())} * clusterBytes;
    if (end > room) {  // a full volume: a short write, as DOS gives
      if (position >= room) return 0;
      end = static_cast<std::uint32_t>(room);
    }
    std::uint16_t previous = last;
    for (std::uint16_t c : got) {
      if (previous != 0) SetNext(previous, c);
      else node.first = c;
      previous = c;
    }
    if (!got.empty()) SetNext(previous, kEndOfChain);
    Rechained(node, had + static_cast<std::uint32_t>(got.size()), previous);

    std::uint32_t zeroed = 0, moved = 0;
    std::uint8_t error = 0;
    if (position > oldSize) error = Transfer(node, oldSize, nullptr, position - oldSize, true, zeroed);
    std::uint32_t newSize = oldSize + zeroed;  // zeros written are the file's bytes too
    if (error == 0) {
      error = Transfer(node, position, const_cast<std::uint8_t*>(buffer), end - position, true, moved);
      newSize = std::max(oldSize, position + moved);
      if (buffer != nullptr) done = moved;
    }

    // Clusters taken now that hold none of the written bytes go back: the medium never knew them.
    std::uint32_t keep = std::max<std::uint32_t>(had, static_cast<std::uint32_t>((std::uint64_t{newSize} + clusterBytes - 1) / clusterBytes));
    if (keep < had + got.size()) {
      if (keep == had) {
        if (had == 0) node.first = 0;
        else SetNext(last, lastMark);
      } else {
        SetNext(got[keep - had - 1], kEndOfChain);
      }
      for (std::size_t i = keep - had; i < got.size(); ++i) SetNext(got[i], 0);
      Rechained(node, keep, keep == had ? last : got[keep - had - 1]);
    }
    node.size = newSize;
    UpdateEntry(node);
    std::uint8_t commit = 0;
    if (int e = medium->Barrier(); e != 0) commit = WriteError(e);
    if (commit == 0) commit = Commit();
    if (error != 0) return error;
    if (commit != 0) done = 0;  // the block is written again from its start once the medium takes it
    return commit;
  }

  // Cuts a file to `size`: its entry first, then its clusters back to the FAT.
  std::uint8_t Cut(Node& node, std::uint32_t size) {
    std::uint32_t keep = static_cast<std::uint32_t>((std::uint64_t{size} + clusterBytes - 1) / clusterBytes);
    std::uint16_t firstFreed = 0, lastKept = 0;
    if (keep == 0) {
      firstFreed = node.first;
      node.first = 0;
    } else if (ClusterAt(node.first, keep - 1, lastKept)) {
      firstFreed = Next(lastKept);
    }
    const Node before = node;
    std::uint8_t saved[32];
    std::uint8_t* entry = EntryAt(node.slot);
    if (entry == nullptr) return kReadFault;
    std::memcpy(saved, entry, 32);
    node.size = size;
    UpdateEntry(node);
    if (std::uint8_t e = WriteDirectories(); e != 0) {  // nothing changed: all as before
      node = before;
      std::memcpy(entry, saved, 32);
      return e;
    }
    if (lastKept != 0 && IsData(firstFreed)) SetNext(lastKept, kEndOfChain);
    FreeChain(firstFreed);
    releasing = true;  // should the FAT not go out now, it goes before anything else
    return Commit();
  }

  int NodeFor(Slot slot, const std::uint8_t* entry) {
    int free = -1;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].handles > 0 && nodes[i].slot == slot) return static_cast<int>(i);
      if (nodes[i].handles == 0 && free < 0) free = static_cast<int>(i);
    }
    Node node{slot, static_cast<std::uint16_t>(Get16(entry + 26)), Get32(entry + 28), 0, {}};
    if (free >= 0) {
      nodes[free] = node;
      return free;
    }
    nodes.push_back(node);
    return static_cast<int>(nodes.size() - 1);
  }

  bool IsOpen(Slot slot) const {
    return std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.handles > 0 && n.slot == slot; });
  }

  int AddFile(int node, bool write) {
    ++nodes[node].handles;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i].node < 0) {
        files[i] = {node, write};
        return static_cast<int>(i);
      }
    }
    files.push_back({node, write});
    return static_cast<int>(files.size() - 1);
  }

  OpenFile* FileOf(int file) {
    if (file < 0 || static_cast<std::size_t>(file) >= files.size() || files[file].node < 0) return nullptr;
    return &files[file];
  }

  // A slot for a new entry in `directory`: the first unused one, or a new cluster added to a
  // subdirectory (zeroed on the medium before the FAT links it). The root cannot grow (5).
  std::uint8_t NewSlot(std::uint16_t directory, const Found& f, Slot& slot) {
    if (f.hasFree) {
      slot = f.free;
      if (f.hasAfterEnd) {
        std::uint8_t* next = EntryAt(f.afterEnd);
        if (next != nullptr && next[0] != 0) {
          next[0] = 0;
          MarkDirty(f.afterEnd.sector);
        }
      }
      return 0;
    }
    if (directory == 0) return kAccessDenied;
    std::vector<std::uint16_t> got = Allocate(1);
    if (got.empty()) return kAccessDenied;
    if (std::uint8_t e = PlaceDirectoryCluster(got[0], nullptr); e != 0) return e;
    std::uint16_t last = 0;
    ChainLength(directory, last);
    SetNext(last, got[0]);
    SetNext(got[0], kEndOfChain);
    if (std::uint8_t e = Commit(); e != 0) return e;
    slot = {ClusterSector(got[0]), 0};
    return 0;
  }

  // Writes a cluster of directory entries (zeros, or `firstEntries` at its start) and keeps its
  // sectors in the cache once the medium has them.
  std::uint8_t PlaceDirectoryCluster(std::uint16_t cluster, const std::uint8_t* firstEntries) {
    std::vector<std::uint8_t> bytes(clusterBytes);
    if (firstEntries != nullptr) std::memcpy(bytes.data(), firstEntries, 64);
    if (int e = medium->Write(Offset(ClusterSector(cluster)), bytes.data(), clusterBytes); e != 0) return WriteError(e);
    for (std::uint32_t s = 0; s < clusterSectors; ++s) {
      std::uint32_t sector = ClusterSector(cluster) + s;
      std::vector<std::uint8_t> part(bytes.begin() + s * sectorBytes, bytes.begin() + (s + 1) * sectorBytes);
      cache.erase(std::remove_if(cache.begin(), cache.end(), [&](const CachedSector& c) { return c.sector == sector; }), cache.end());
      cache.push_back({sector, false, std::move(part)});
    }
    return 0;
  }

  // A new entry at `slot`, written out.
  std::uint8_t PlaceEntry(Slot slot, const std::uint8_t* name, std::uint8_t attributes, std::uint16_t first) {
    std::uint8_t* entry = EntryAt(slot);
    if (entry == nullptr) return kReadFault;
    std::uint8_t saved[32];
    std::memcpy(saved, entry, 32);
    std::memset(entry, 0, 32);
    std::memcpy(entry, name, 11);
    entry[11] = attributes;
    Put16(entry + 26, first);
    Stamp(entry);
    MarkDirty(slot.sector);
    std::uint8_t e = WriteDirectories();
    if (e != 0) std::memcpy(entry, saved, 32);  // not made: the entry stays free
    return e;
  }

  // Marks every entry and FAT entry that a sane volume cannot hold: the volume is then only read.
  // `taken`: the clusters neither free nor bad, as counted at mount.
  void Scan(std::uint32_t taken) {
    std::vector<std::uint8_t> seen(maxCluster + 1);
    std::uint32_t named = 0;
    std::vector<std::uint16_t> directories{0};
    for (std::size_t q = 0; q < directories.size() && !damaged; ++q) {
      Cursor c;
      c.first = directories[q];
      std::uint8_t error = 0;
      while (!damaged && Step(c, error)) {
        const std::uint8_t* e = c.Entry();
        if (e[0] == 0) break;
        if (e[0] == kDeleted || e[0] == '.' || IsLongNamePart(e) || (e[11] & kVolumeLabel) != 0) continue;
        std::uint16_t first = static_cast<std::uint16_t>(Get16(e + 26));
        std::uint64_t clusters = 0;
        for (std::uint16_t x = first; x != 0;) {
          if (!IsData(x)) return Damage("une chaîne sort de la zone des données");
          if (seen[x]++ != 0) return Damage("chaînes croisées ou en boucle");
          ++clusters;
          ++named;
          std::uint16_t next = Next(x);
          if (next >= kFirstEndMark) break;
          if (next == 0) return Damage("une chaîne mène à un cluster libre");
          x = next;
        }
        if ((e[11] & kDirectoryAttribute) != 0) {
          if (first == 0) return Damage("un répertoire sans cluster");
          directories.push_back(first);
        } else if (const std::uint64_t needed = (Get32(e + 28) + std::uint64_t{clusterBytes} - 1) / clusterBytes; needed > clusters) {
          return Damage("un fichier plus grand que sa chaîne");
        } else {
          // Linked past the file's size: a growth cut off before its entry. fsck.fat cuts the
          // chain back there and frees the rest, so they are lost as well.
          lost += static_cast<std::uint32_t>(clusters - needed);
        }
      }
      if (error != 0) Damage("un répertoire illisible");
    }
    // Taken in the FAT, named by no entry: a write cut off before its entry (a kill). They only
    // waste room, as after DOS; CHKDSK and fsck.fat give them back. Every cluster a chain named
    // is taken (a chain through a free or bad one is damage), so they are the difference.
    if (!damaged) lost += taken - named;
  }
};

Volume::Volume() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }
Volume::~Volume() = default;

std::uint8_t Volume::Mount(std::unique_ptr<Medium> medium, std::unique_ptr<Volume>& out, std::string* why) {
  out.reset();
  std::unique_ptr<Volume> volume(new Volume());
  Impl& v = *volume->impl_;
  v.medium = std::move(medium);
  auto fail = [&](std::uint8_t error) {
    if (why != nullptr) *why = v.why;
    return error;
  };
  if (v.medium->Check() != 0) return fail(kDriveNotReady);
  v.boot.resize(512);
  if (v.medium->Size() < 512) {
    v.why = "pas de secteur de démarrage";
    return fail(kGeneralFailure);
  }
  if (int e = v.medium->Read(0, v.boot.data(), 512); e != 0) return fail(ReadError(e));
  if (std::uint8_t e = v.Parse(v.medium->Size()); e != 0) return fail(e);
  v.fat.resize(std::size_t{v.fatSectors} * v.sectorBytes);
  v.fatDirty.assign(v.fatSectors, false);
  if (int e = v.medium->Read(v.Offset(v.fatStart), v.fat.data(), v.fat.size()); e != 0) return fail(ReadError(e));
  std::uint32_t taken = 0;  // neither free nor marked bad
  for (std::uint32_t c = 2; c <= v.maxCluster; ++c) {
    const std::uint16_t next = v.Next(c);
    v.freeClusters += next == 0;
    taken += next != 0 && next != kBadCluster;
  }
  v.Scan(taken);
  if (!v.damaged && v.fats == 2) {
    // Copies that differ are made equal again by the first change, from the first copy, as DOS reads it.
    std::vector<std::uint8_t> second(v.fat.size());
    if (v.medium->Read(v.Offset(v.fatStart + v.fatSectors), second.data(), second.size()) != 0 || second != v.fat) {
      v.fatDirty.assign(v.fatSectors, true);
    }
  }
  if (why != nullptr) *why = v.why;
  out = std::move(volume);
  return 0;
}

std::uint8_t Volume::Open(const Path& path, bool write, int& file) {
  file = -1;
  Impl& v = *impl_;
  if (std::uint8_t e = v.Ready(); e != 0) return e;
  if (path.empty()) return kAccessDenied;
  std::uint16_t parent = 0;
  std::uint8_t name[11];
  Found f;
  if (std::uint8_t e = v.Locate(path, parent, name, f, kFileNotFound); e != 0) return e;
  if (!f.found) return kFileNotFound;
  if ((f.entry[11] & kDirectoryAttribute) != 0) return kAccessDenied;
  if (write && (f.entry[11] & kReadOnlyAttribute) != 0) return kAccessDenied;
  file = v.AddFile(v.NodeFor(f.slot, f.entry), write);
  return 0;
}

std::uint8_t Volume::Create(const Path& path, bool exclusive, int& file) {
  file = -1;
  Impl& v = *impl_;
  if (std::uint8_t e = v.ReadyToChange(); e != 0) return e;
  if (path.empty()) return kAccessDenied;
  std::uint16_t parent = 0;
  std::uint8_t name[11];
  Found f;
  if (std::uint8_t e = v.Locate(path, parent, name, f, kPathNotFound); e != 0) return e;
  if (f.found) {
    if (exclusive) return kFileExists;
    if ((f.entry[11] & (kDirectoryAttribute | kReadOnlyAttribute)) != 0) return kAccessDenied;
    int node = v.NodeFor(f.slot, f.entry);
    ++v.nodes[node].handles;  // held while it is cut
    std::uint8_t e = v.Cut(v.nodes[node], 0);
    --v.nodes[node].handles;
    if (e != 0) return e;
    file = v.AddFile(node, true);
    return 0;
  }
  Slot slot;
  if (std::uint8_t e = v.NewSlot(parent, f, slot); e != 0) return e;
  if (std::uint8_t e = v.PlaceEntry(slot, name, kArchiveAttribute, 0); e != 0) return e;
  file = v.AddFile(v.NodeFor(slot, v.EntryAt(slot)), true);
  return 0;
}

std::uint8_t Volume::Close(int file, bool inDrive) {
  Impl& v = *impl_;
  OpenFile* open = v.FileOf(file);
  if (open == nullptr) return kInvalidHandle;
  const bool wrote = open->write;
  const int node = open->node;
  // A drive that holds another floppy now must not receive what was meant for this one.
  const bool elsewhere = !inDrive && v.medium->Swappable();
  std::uint8_t held = 0;
  if (v.carried.node == node && v.nodes[node].handles == 1) {
    held = elsewhere ? kDriveNotReady : v.Ready();
    v.ForgetCarried();  // the node is about to be free for another file
  }
  --v.nodes[node].handles;
  open->node = -1;
  if (elsewhere) return kDriveNotReady;
  if (!wrote || v.damaged) return held;
  if (std::uint8_t e = v.Ready(); e != 0) return e;
  if (std::uint8_t e = v.Commit(); e != 0) return e;
  if (int e = v.medium->Barrier(); e != 0) return WriteError(e);
  return held;
}

std::uint8_t Volume::Read(int file, std::uint32_t position, void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  Impl& v = *impl_;
  OpenFile* open = v.FileOf(file);
  if (open == nullptr) return kInvalidHandle;
  if (std::uint8_t e = v.Ready(); e != 0) return e;
  Node& node = v.nodes[open->node];
  if (position >= node.size) return 0;
  count = std::min(count, node.size - position);
  return v.Transfer(node, position, static_cast<std::uint8_t*>(buffer), count, false, done);
}

std::uint8_t Volume::Write(int file, std::uint32_t position, const void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  Impl& v = *impl_;
  OpenFile* open = v.FileOf(file);
  if (open == nullptr) return kInvalidHandle;
  if (!open->write) return kAccessDenied;
  if (count == 0) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (v.There() && !v.damaged && v.Carriable(open->node, position, count)) {
    if (std::uint8_t e = v.Commit(); e != 0) return e;
    return v.Append(open->node, bytes, count, done);
  }
  if (std::uint8_t e = v.ReadyToChange(); e != 0) return e;
  return v.Put(v.nodes[open->node], position, bytes, count, done);
}

std::uint8_t Volume::Truncate(int file, std::uint32_t size) {
  Impl& v = *impl_;
  OpenFile* open = v.FileOf(file);
  if (open == nullptr) return kInvalidHandle;
  if (!open->write) return kAccessDenied;
  if (v.carried.node == open->node) {  // what is held back past the cut is never written
    v.carried.count = size > v.carried.at ? std::min(v.carried.count, size - v.carried.at) : 0;
  }
  if (std::uint8_t e = v.ReadyToChange(); e != 0) return e;
  Node& node = v.nodes[open->node];
  if (size < node.size) return v.Cut(node, size);
  std::uint32_t done = 0;
  if (size > node.size) {
    std::uint32_t before = node.size;
    std::uint8_t e = v.Put(node, size, nullptr, 0, done);
    if (e == 0 && node.size != size) {  // the volume is full: DOS leaves what it could not give
      v.Cut(node, before);
      return kDiskFull;
    }
    return e;
  }
  return 0;
}

std::uint8_t Volume::Size(int file, std::uint32_t& size) {
  size = 0;
  OpenFile* open = impl_->FileOf(file);
  if (open == nullptr) return kInvalidHandle;
  if (!impl_->There()) return kDriveNotReady;
  size = impl_->nodes[open->node].size + (impl_->carried.node == open->node ? impl_->carried.count : 0);
  return 0;
}

std::uint8_t Volume::Delete(const Path& path) {
  Impl& v = *impl_;
  if (std::uint8_t e = v.ReadyToChange(); e != 0) return e;
  if (path.empty()) return kAccessDenied;
  std::uint16_t parent = 0;
  std::uint8_t name[11];
  Found f;
  if (std::uint8_t e = v.Locate(path, parent, name, f, kFileNotFound); e != 0) return e;
  if (!f.found) return kFileNotFound;
  if ((f.entry[11] & (kDirectoryAttribute | kReadOnlyAttribute)) != 0 || v.IsOpen(f.slot)) return kAccessDenied;
  // The entry and its long-name parts are marked deleted first; only once the medium has them
  // are the clusters given back.
  struct Saved {
    Slot slot;
    std::uint8_t first;
  };
  std::vector<Saved> marked;
  std::uint8_t checksum = LongNameChecksum(f.entry);
  auto mark = [&](Slot slot, bool longName) {
    std::uint8_t* entry = v.EntryAt(slot);
    if (entry == nullptr || (longName && entry[13] != checksum)) return;
    marked.push_back({slot, entry[0]});
    entry[0] = kDeleted;
    v.MarkDirty(slot.sector);
  };
  for (int i = 0; i < f.longNames; ++i) mark(f.longName[i], true);
  mark(f.slot, false);
  if (std::uint8_t e = v.WriteDirectories(); e != 0) {
    for (const Saved& s : marked) v.EntryAt(s.slot)[0] = s.first;
    return e;
  }
  v.FreeChain(static_cast<std::uint16_t>(Get16(f.entry + 26)));
  v.releasing = true;
  return v.Commit();
}

std::uint8_t Volume::Rename(const Path& from, const Path& to) {
  Impl& v = *impl_;
  if (std::uint8_t e = v.ReadyToChange(); e != 0) return e;
  if (from.empty() || to.empty()) return kAccessDenied;
  std::uint16_t fromParent = 0, toParent = 0;
  std::uint8_t fromName[11], toName[11];
  Found source, target;
  if (std::uint8_t e = v.Locate(from, fromParent, fromName, source, kFileNotFound); e != 0) return e;
  if (!source.found) return kFileNotFound;
  if ((source.entry[11] & kDirectoryAttribute) != 0) return kAccessDenied;
  if (std::uint8_t e = v.Locate(to, toParent, toName, target, kPathNotFound); e != 0) return e;
  if (target.found) return kAccessDenied;
  // The long name, if any, belonged to the old name: it goes with it.
  std::uint8_t checksum = LongNameChecksum(source.entry);
  for (int i = 0; i < source.longNames; ++i) {
    std::uint8_t* part = v.EntryAt(source.longName[i]);
    if (part != nullptr && part[13] == checksum) {
      part[0] = kDeleted;
      v.MarkDirty(source.longName[i].sector);
    }
  }
  if (toParent == fromParent) {
    std::uint8_t* entry = v.EntryAt(source.slot);
    if (entry == nullptr) return kReadFault;
    std::memcpy(entry, toName, 11);
    v.MarkDirty(source.slot.sector);
    return v.WriteDirectories();
  }
  // Into another directory: the new entry first, then the old one goes. A kill in between
  // leaves the file under both names, never under none.
  Slot slot;
  if (std::uint8_t e = v.NewSlot(toParent, target, slot); e != 0) return e;
  std::uint8_t* entry = v.EntryAt(slot);
  if (entry == nullptr) return kReadFault;
  std::memcpy(entry, source.entry, 32);
  std::memcpy(entry, toName, 11);
  v.MarkDirty(slot.sector);
  if (std::uint8_t e = v.WriteDirectories(); e != 0) return e;
  std::uint8_t* old = v.EntryAt(source.slot);
  if (old == nullptr) return kReadFault;
  old[0] = kDeleted;
  v.MarkDirty(source.slot.sector);
  for (Node& node : v.nodes) {
    if (node.handles > 0 && node.slot == source.slot) node.slot = slot;
  }
  return v.WriteDirectories();
}

std::uint8_t Volume::Stamp(int file, std::uint16_t& date, std::uint16_t& time, std::uint64_t& where) {
  date = time = 0;
  where = 0;
  Impl& v = *impl_;
  OpenFile* open = v.FileOf(file);
  if (open == nullptr) return kInvalidHandle;
  if (std::uint8_t e = v.Ready(); e != 0) return e;
  const Node& node = v.nodes[open->node];
  const std::uint8_t* entry = v.EntryAt(node.slot);
  if (entry == nullptr) return kReadFault;
  time = static_cast<std::uint16_t>(Get16(entry + 22));
  date = static_cast<std::uint16_t>(Get16(entry + 24));
  where = std::uint64_t{node.slot.sector} << 16 | node.slot.index;
  return 0;
}

std::uint8_t Volume::MakeDirectory(const Path& path) {
  Impl& v = *impl_;
  if (std::uint8_t e = v.ReadyToChange(); e != 0) return e;
  if (path.empty()) return kAccessDenied;
  std::uint16_t parent = 0;
  std::uint8_t name[11];
  Found f;
  if (std::uint8_t e = v.Locate(path, parent, name, f, kPathNotFound); e != 0) return e;
  if (f.found) return kAccessDenied;
  Slot slot;
  if (std::uint8_t e = v.NewSlot(parent, f, slot); e != 0) return e;
  std::vector<std::uint16_t> got = v.Allocate(1);
  if (got.empty()) return kAccessDenied;
  std::uint8_t dots[64] = {};
  std::memset(dots, ' ', 11);
  std::memset(dots + 32, ' ', 11);
  dots[0] = dots[32] = dots[33] = '.';
  dots[11] = dots[43] = kDirectoryAttribute;
  Put16(dots + 26, got[0]);
  Put16(dots + 58, parent);
  v.Stamp(dots);
  v.Stamp(dots + 32);
  if (std::uint8_t e = v.PlaceDirectoryCluster(got[0], dots); e != 0) return e;
  v.SetNext(got[0], kEndOfChain);
  if (std::uint8_t e = v.Commit(); e != 0) return e;
  return v.PlaceEntry(slot, name, kDirectoryAttribute, got[0]);
}

std::uint8_t Volume::FindDirectory(const Path& path, Path& stored) {
  stored.clear();
  if (std::uint8_t e = impl_->Ready(); e != 0) return e;
  std::uint16_t directory = 0;
  return impl_->Walk(path, path.size(), directory, &stored);
}

std::uint8_t Volume::List(const Path& directory, std::vector<Entry>& entries) {
  entries.clear();
  Impl& v = *impl_;
  if (std::uint8_t e = v.Ready(); e != 0) return e;
  std::uint16_t first = 0;
  if (std::uint8_t e = v.Walk(directory, directory.size(), first, nullptr); e != 0) return e;
  Cursor c;
  c.first = first;
  std::uint8_t error = 0;
  while (v.Step(c, error)) {
    const std::uint8_t* e = c.Entry();
    if (e[0] == 0) break;
    if (e[0] == kDeleted || e[0] == '.' || IsLongNamePart(e) || (e[11] & kVolumeLabel) != 0) continue;
    entries.push_back({UnpackName(e), e[11], Get32(e + 28), static_cast<std::uint16_t>(Get16(e + 24)),
                       static_cast<std::uint16_t>(Get16(e + 22)), static_cast<std::uint16_t>(Get16(e + 26))});
  }
  return error;
}

std::int64_t Volume::FreeBytes() const {
  return (std::int64_t{impl_->freeClusters} - impl_->carried.clusters) * impl_->clusterBytes;
}

std::int64_t Volume::TotalBytes() const { return std::int64_t{impl_->maxCluster - 1} * impl_->clusterBytes; }

std::uint8_t Volume::Flush() {
  Impl& v = *impl_;
  if (std::uint8_t e = v.Ready(); e != 0) return e;
  if (v.damaged) return 0;
  if (std::uint8_t e = v.Commit(); e != 0) return e;
  if (int e = v.medium->Sync(); e != 0) return WriteError(e);
  return 0;
}

std::uint32_t Volume::serial() const { return impl_->serial; }
bool Volume::damaged() const { return impl_->damaged; }
std::uint32_t Volume::lostClusters() const { return impl_->lost; }

bool Volume::anyOpen() const {
  return std::any_of(impl_->files.begin(), impl_->files.end(), [](const OpenFile& f) { return f.node >= 0; });
}

bool Volume::SameAsMedium() {
  Impl& v = *impl_;
  if (v.medium->Check() != 0) return false;
  v.medium->Forget();
  std::vector<std::uint8_t> boot(512), fat(v.fat.size());
  if (v.medium->Read(0, boot.data(), boot.size()) != 0 || boot != v.boot) return false;
  if (v.medium->Read(v.Offset(v.fatStart), fat.data(), fat.size()) != 0 || fat != v.fat) return false;
  // Floppies made from one blank and filled alike differ only in their directories.
  std::vector<std::uint8_t> sector(v.sectorBytes);
  for (const CachedSector& c : v.cache) {
    if (v.medium->Read(v.Offset(c.sector), sector.data(), sector.size()) != 0 || sector != c.bytes) return false;
  }
  return true;
}

}  // namespace platform::fat12
