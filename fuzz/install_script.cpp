// install.tdx as bytes: any 87 bytes parse, the texts stay inside their fields, and writing the
// record back gives the same bytes wherever the record is well-formed.
#include <algorithm>
#include <array>
#include <cstdint>

#include "common/files/install_script.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using files::InstallScript;
  std::array<std::uint8_t, InstallScript::kSize> bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());

  InstallScript script = InstallScript::Parse(bytes);
  FUZZ_CHECK(script.fileName.length() <= InstallScript::kFileNameRoom);
  FUZZ_CHECK(script.installName.length() <= InstallScript::kInstallNameRoom);
  FUZZ_CHECK(script.fileName.length() == std::min<std::size_t>(bytes[5], InstallScript::kFileNameRoom));
  FUZZ_CHECK(script.installName.length() == std::min<std::size_t>(bytes[18], InstallScript::kInstallNameRoom));

  auto again = script.Serialize();
  // Signature, version, the two numbers and the characters of both texts come back unchanged.
  FUZZ_CHECK(std::equal(bytes.begin(), bytes.begin() + 5, again.begin()));
  FUZZ_CHECK(std::equal(bytes.begin() + 81, bytes.end(), again.begin() + 81));
  FUZZ_CHECK(again[5] == script.fileName.length() && again[18] == script.installName.length());
  FUZZ_CHECK(std::equal(bytes.begin() + 6, bytes.begin() + 6 + again[5], again.begin() + 6));
  FUZZ_CHECK(std::equal(bytes.begin() + 19, bytes.begin() + 19 + again[18], again.begin() + 19));
  // ... and past the characters the written record holds zeros.
  FUZZ_CHECK(std::all_of(again.begin() + 6 + again[5], again.begin() + 18, [](std::uint8_t b) { return b == 0; }));
  FUZZ_CHECK(std::all_of(again.begin() + 19 + again[18], again.begin() + 81, [](std::uint8_t b) { return b == 0; }));

  // A written record reads back as itself.
  InstallScript back = InstallScript::Parse(again);
  FUZZ_CHECK(back.Serialize() == again);
  FUZZ_CHECK(back.fileName == script.fileName && back.installName == script.installName);
  FUZZ_CHECK(back.fileSize == script.fileSize && back.diskCount == script.diskCount);
  return 0;
}
