#pragma once
// The screen as plain UTF-8 text: what is printed at exit without a terminal and what a trace
// holds.
#include <cstddef>
#include <string>

#include "platform/video.h"

namespace platform {

// One row in UTF-8, trailing blanks cut.
std::string ScreenRowText(const Video& video, std::size_t row);
// The 25 rows, each ended by a line feed.
std::string ScreenText(const Video& video);

}  // namespace platform
