// FAT12 volumes damaged in any way: a sane floppy with a few files, of one of the four sizes,
// patched by the input (boot sector, FATs, directories, the first data clusters) and maybe cut
// short. Mounting, listing, reading and changing it never crashes, hangs or writes outside the
// medium; a volume found damaged is never written; one found sane stays sane after our changes,
// and what we wrote reads back.
//
// Input: byte 0 selects the size (bits 0-1) and a cut (bit 2, at byte 1 x 8 KB); then patches,
// each a 16-bit offset (little-endian), a length byte and that many bytes.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/linux/drives/fat12/volume.h"
#include "support/memory_medium.h"

namespace {

namespace fat12 = platform::fat12;
using Path = fat12::Volume::Path;

std::uint32_t Stamp() { return 0x5A210000u; }

int attempts = 0;

std::unique_ptr<fat12::Volume> Mount(std::string image, support::MemoryMedium*& medium, std::uint8_t& error) {
  auto owned = std::make_unique<support::MemoryMedium>(std::move(image));
  medium = owned.get();
  attempts = 0;
  owned->attempts = &attempts;
  std::unique_ptr<fat12::Volume> volume;
  error = fat12::Volume::Mount(std::move(owned), volume);
  if (volume != nullptr) volume->clock = Stamp;
  return volume;
}

std::string Get(fat12::Volume& v, const Path& path) {
  std::string out;
  int file = -1;
  if (v.Open(path, false, file) != 0) return out;
  char buffer[4096];
  std::uint32_t done = 0;
  while (out.size() < 4 * 1024 * 1024 && v.Read(file, static_cast<std::uint32_t>(out.size()), buffer, sizeof buffer, done) == 0 && done > 0) {
    out.append(buffer, done);
  }
  v.Close(file);
  return out;
}

// Writes all of `bytes` as a new file; how many bytes went in (fewer on a full volume).
std::uint8_t Put(fat12::Volume& v, const Path& path, const std::string& bytes, std::uint32_t& written) {
  written = 0;
  int file = -1;
  if (std::uint8_t e = v.Create(path, false, file); e != 0) return e;
  std::uint32_t done = 0;
  std::uint8_t e = 0;
  while (written < bytes.size()) {
    std::uint32_t count = std::min<std::uint32_t>(1500, static_cast<std::uint32_t>(bytes.size()) - written);
    if ((e = v.Write(file, written, bytes.data() + written, count, done)) != 0 || done == 0) break;
    written += done;
  }
  std::uint8_t closed = v.Close(file);
  return e != 0 ? e : closed;
}

std::string Base(int kind) {
  static const fat12::Geometry* geometries[] = {&fat12::k720K, &fat12::k1200K, &fat12::k1440K, &fat12::k2880K};
  static std::string images[4];
  if (images[kind].empty()) {
    const fat12::Geometry& g = *geometries[kind];
    auto medium = std::make_unique<support::MemoryMedium>(std::string(std::size_t{g.totalSectors} * 512, '\0'));
    FUZZ_CHECK(fat12::Format(*medium, g, 0x1234) == 0);
    support::MemoryMedium* m = nullptr;
    std::uint8_t error = 0;
    auto v = Mount(medium->bytes(), m, error);
    FUZZ_CHECK(error == 0);
    std::uint32_t written = 0;
    FUZZ_CHECK(Put(*v, {"FILE.BIN"}, std::string(3000, 'f'), written) == 0);
    FUZZ_CHECK(v->MakeDirectory({"DIR"}) == 0);
    FUZZ_CHECK(Put(*v, {"DIR", "IN.TXT"}, "inside", written) == 0);
    FUZZ_CHECK(Put(*v, {"ROOT.TXT"}, "root", written) == 0);
    images[kind] = m->bytes();
  }
  return images[kind];
}

void Explore(fat12::Volume& v, const Path& directory, int depth) {
  std::vector<fat12::Entry> entries;
  if (v.List(directory, entries) != 0) return;
  for (const fat12::Entry& entry : entries) {
    Path path = directory;
    path.push_back(entry.name);
    if ((entry.attributes & fat12::kDirectoryAttribute) != 0) {
      Path stored;
      v.FindDirectory(path, stored);
      if (depth < 3) Explore(v, path, depth + 1);
    } else {
      Get(v, path);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string image = Base(data[0] & 3);
  std::size_t at = 2;
  while (at + 3 <= size) {
    std::size_t offset = data[at] | data[at + 1] << 8, length = data[at + 2];
    at += 3;
    length = std::min(length, size - at);
    for (std::size_t i = 0; i < length && offset + i < image.size(); ++i) image[offset + i] = static_cast<char>(data[at + i]);
    at += length;
  }
  if ((data[0] & 4) != 0 && size > 1) image.resize(std::min<std::size_t>(image.size(), std::size_t{data[1]} * 8192));

  support::MemoryMedium* m = nullptr;
  std::uint8_t error = 0;
  auto v = Mount(image, m, error);
  if (v == nullptr) {  // refused, and the medium dropped untouched
    FUZZ_CHECK(error != 0 && attempts == 0);
    return 0;
  }
  const bool damaged = v->damaged();
  Explore(*v, {}, 0);
  const std::string written(5000, 'w');
  std::uint32_t put = 0;
  std::uint8_t putError = Put(*v, {"NEW.TXT"}, written, put);
  v->MakeDirectory({"DIR", "SUB"});
  std::uint32_t inner = 0;
  std::uint8_t innerError = Put(*v, {"DIR", "SUB", "X.TXT"}, "x", inner);
  v->Delete({"ROOT.TXT"});
  int file = -1;
  if (v->Open({"FILE.BIN"}, true, file) == 0) {
    v->Truncate(file, 10);
    v->Close(file);
  }
  FUZZ_CHECK(v->Flush() == 0 || damaged);
  FUZZ_CHECK(m->outside == 0);
  if (damaged) {
    FUZZ_CHECK(m->writes.empty());
    return 0;
  }
  // A sane volume stays sane, and holds what went in.
  support::MemoryMedium* again = nullptr;
  auto w = Mount(m->bytes(), again, error);
  FUZZ_CHECK(w != nullptr && !w->damaged());
  if (putError == 0) FUZZ_CHECK(Get(*w, {"NEW.TXT"}) == written.substr(0, put));
  if (innerError == 0) FUZZ_CHECK(Get(*w, {"DIR", "SUB", "X.TXT"}) == std::string("x").substr(0, inner));
  std::uint32_t free = static_cast<std::uint32_t>(w->FreeBytes());
  FUZZ_CHECK(free <= w->TotalBytes());
  return 0;
}
