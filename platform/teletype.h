#pragma once
// DOS console output on the text screen: characters at the BIOS cursor, keeping each cell's
// attribute, with carriage return, line feed, backspace and scrolling as the BIOS teletype does.
#include <cstdint>

#include "platform/video.h"

namespace platform::teletype {

// Writes one byte: CR, LF, BS and BEL act, a tab goes to the next multiple of 8, anything else
// is stored as a character. Moves the hardware cursor along with the BIOS cursor bytes.
void Put(Video& video, std::uint8_t byte);
// Rows 1-24 move up one row, row 24 becomes blanks in 07h.
void ScrollUp(Video& video);
// The hardware cursor follows the BIOS cursor bytes.
void SyncCursor(Video& video);

}  // namespace platform::teletype
