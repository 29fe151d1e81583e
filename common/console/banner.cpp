#include "common/console/banner.h"

#include <string_view>

#include "platform/cp437.h"

namespace console {

namespace {

// The build settings are UTF-8; the screen shows cp437. A character the code page lacks is
// shown as '?'.
ShortString BuildSetting(std::string_view utf8) {
  ShortString out;
  while (!utf8.empty()) {
    std::size_t used = 0;
    int code = platform::cp437::DecodeOne(utf8, used);
    out.Append(static_cast<std::uint8_t>(code < 0 ? '?' : code));
    utf8.remove_prefix(used == 0 ? 1 : used);
  }
  return out;
}

}  // namespace

void WriteBanner(Console& console, const ShortString& name, const ShortString& version) {
  console.WriteColored(name, 0x1F);
  console.WriteColored(" v"_k, 0x17);
  console.WriteLineColored(version, 0x1E);
  console.WriteText("Créateur: "_k);
  console.WriteLineColored(BuildSetting(TRONSEK_AUTHOR), 0x0A);
  console.WriteText("Email   : "_k);
  console.WriteLineColored(BuildSetting(TRONSEK_EMAIL), 0x0A);
  console.WriteText("Sources : "_k);
  console.WriteLineColored(BuildSetting(TRONSEK_SOURCES), 0x0A);
}

}  // namespace console
