#include "common/console/banner.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace console {

namespace {

// The build settings are UTF-8; the screen shows cp437. They are converted while compiling, so
// the programs carry no UTF-8 decoder; a character the code page lacks is shown as '?'.
constexpr std::uint8_t SettingChar(std::string_view utf8) {
  for (int code = 1; code < 256; ++code)
    if (platform::cp437::kGlyphTable[static_cast<std::size_t>(code)] == utf8) return static_cast<std::uint8_t>(code);
  return '?';
}

// Calls `put` with each cp437 character of the UTF-8 text.
template <typename Put>
constexpr void ForEachSettingChar(const char* s, std::size_t n, Put put) {
  for (std::size_t i = 0; i < n;) {
    auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + len > n) len = n - i;
    put(lead < 0x80 ? lead : SettingChar(std::string_view(s + i, len)));
    i += len;
  }
}

template <text_detail::Utf8Literal L>
consteval ShortString SettingText() {
  ShortString text;  // cut at 255 characters, as every text
  ForEachSettingChar(L.chars, sizeof(L.chars) - 1, [&text](std::uint8_t c) { text.Append(c); });
  return text;
}

// Stored as the literals of the programs are (see StoredText).
template <text_detail::Utf8Literal L>
inline constexpr std::size_t kSettingLength = []() consteval { return text_detail::PackedLength(SettingText<L>()); }();
template <text_detail::Utf8Literal L>
inline constexpr auto kSetting = []() consteval { return text_detail::Packed<kSettingLength<L>>(SettingText<L>()); }();

}  // namespace

void WriteBanner(Console& console, const ShortString& name, const ShortString& version) {
  console.WriteColored(name, color::kBannerName);
  console.WriteColored(" v"_k, color::kBannerMark);
  console.WriteLineColored(version, color::kBannerVersion);
  console.WriteText("Créateur: "_k);
  console.WriteLineColored(StoredText(kSetting<TRONSEK_AUTHOR>.data()), color::kValue);
  console.WriteText("Email   : "_k);
  console.WriteLineColored(StoredText(kSetting<TRONSEK_EMAIL>.data()), color::kValue);
  console.WriteText("Sources : "_k);
  console.WriteLineColored(StoredText(kSetting<TRONSEK_SOURCES>.data()), color::kValue);
}

}  // namespace console
