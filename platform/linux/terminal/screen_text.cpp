#include "platform/linux/terminal/screen_text.h"

#include "platform/cp437.h"

namespace platform {

std::string ScreenRowText(const Video& video, std::size_t row) {
  std::size_t length = Video::kColumns;
  while (length > 0 && (video.CharAt(length - 1, row) == 0x20 || video.CharAt(length - 1, row) == 0x00)) --length;
  std::string text;
  for (std::size_t column = 0; column < length; ++column) text += cp437::Glyph(video.CharAt(column, row));
  return text;
}

std::string ScreenText(const Video& video) {
  std::string text;
  for (std::size_t row = 0; row < Video::kRows; ++row) {
    text += ScreenRowText(video, row);
    text += '\n';
  }
  return text;
}

}  // namespace platform
