/*
 * Converts the screen's cp437 characters to UTF-8 row by row, leaving colours out.
 */
#include "platform/linux/terminal/screen_text.h"

#include "platform/cp437.h"

namespace platform {

std::string ScreenRowText(const Video& video, std::size_t row) {
  char bytes[Video::kColumns];
  std::size_t length = video.RowText(row, bytes);
  std::string text;
  // One cell can become several bytes, so text.size() is not a column count.
  for (std::size_t column = 0; column < length; ++column) text += cp437::Glyph(static_cast<std::uint8_t>(bytes[column]));
  return text;
}

std::string ScreenText(const Video& video) {
  std::string text;
  for (std::size_t row = 0; row < Video::kRows; ++row) {
    text += ScreenRowText(video, row);
    // An empty row still adds its line feed, keeping row positions.
    text += '\n';
  }
  return text;
}

}  // namespace platform
