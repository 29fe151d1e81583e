// crash.crh as bytes: any 354 bytes parse, the texts stay inside their fields, and writing the
// record back keeps every number and character.
#include <algorithm>
#include <array>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "installer/install_backup.h"

namespace {

using installer::InstallBackup;
namespace at = installer::backup_offset;
using Record = std::array<std::uint8_t, InstallBackup::kSize>;

bool Zeros(const Record& r, std::size_t from, std::size_t to) {
  return std::all_of(r.begin() + from, r.begin() + to, [](std::uint8_t b) { return b == 0; });
}

// The text field at `offset` with room `room`: its length byte is cut to the room, and the
// characters are the same in both records.
void CheckText(const Record& in, const Record& out, std::size_t offset, std::size_t room, const ShortString& text) {
  std::size_t n = std::min<std::size_t>(in[offset], room);
  FUZZ_CHECK(text.length() == n && out[offset] == n);
  FUZZ_CHECK(std::equal(in.begin() + offset + 1, in.begin() + offset + 1 + n, out.begin() + offset + 1));
  FUZZ_CHECK(Zeros(out, offset + 1 + n, offset + 1 + room));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Record bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());

  InstallBackup backup = InstallBackup::Parse(bytes);
  Record again = backup.Serialize();
  CheckText(bytes, again, at::kFileName, InstallBackup::kFileNameRoom, backup.fileName);
  CheckText(bytes, again, at::kInstallName, InstallBackup::kInstallNameRoom, backup.installName);
  CheckText(bytes, again, at::kDestDir, InstallBackup::kDestDirRoom, backup.destDir);
  FUZZ_CHECK(std::equal(bytes.begin(), bytes.begin() + at::kFileName, again.begin()));
  FUZZ_CHECK(std::equal(bytes.begin() + at::kDiskIndex, bytes.begin() + at::kDestDir, again.begin() + at::kDiskIndex));

  InstallBackup back = InstallBackup::Parse(again);
  FUZZ_CHECK(back.Serialize() == again);
  FUZZ_CHECK(back.diskIndex == backup.diskIndex && back.diskCount == backup.diskCount);
  FUZZ_CHECK(back.sliceOpen == backup.sliceOpen && back.sliceOffset == backup.sliceOffset);
  FUZZ_CHECK(back.targetOffset == backup.targetOffset && back.fileSize == backup.fileSize);
  FUZZ_CHECK(back.destDir == backup.destDir);
  return 0;
}
