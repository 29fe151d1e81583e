/*
 * Put sends each byte either to a cursor move or to Store, and both Store and LineFeed call
 * ScrollUp when the cursor would pass row 24. All of them work on the BIOS cursor fields in Video;
 * SyncCursor derives the hardware location from these once per byte, at the end of Put. ScrollUp
 * and SyncCursor also raise generation.
 */
#include "platform/teletype.h"

#include <algorithm>

namespace platform::teletype {
namespace {

void LineFeed(Video& video) {
  if (video.cursorRow >= Video::kRows - 1) {
    ScrollUp(video);
    video.cursorRow = Video::kRows - 1;
  } else {
    ++video.cursorRow;
  }
}

void Store(Video& video, std::uint8_t character) {
  // The cursor may stand just past the last cell after a writer filled it: scroll first.
  if (video.cursorRow >= Video::kRows) {
    ScrollUp(video);
    video.cursorRow = Video::kRows - 1;
  }
  if (video.cursorColumn >= Video::kColumns) video.cursorColumn = Video::kColumns - 1;
  // Only the even byte of the cell changes, so its attribute stays: row 2, column 5 writes offset
  // 330.
  video.memory[video.cursorRow * 160u + video.cursorColumn * 2u] = character;
  if (++video.cursorColumn >= Video::kColumns) {
    video.cursorColumn = 0;
    LineFeed(video);
  }
}

}  // namespace

void ScrollUp(Video& video) {
  // The ranges overlap, which std::copy allows because the destination starts before the source.
  std::copy(video.memory.begin() + 160, video.memory.begin() + Video::kScreenBytes, video.memory.begin());
  for (std::size_t i = Video::kScreenBytes - 160; i < Video::kScreenBytes; i += 2) {
    video.memory[i] = 0x20;
    video.memory[i + 1] = 0x07;
  }
  ++video.generation;
}

void SyncCursor(Video& video) {
  video.cursorLocation = static_cast<std::uint16_t>(video.cursorRow * Video::kColumns + video.cursorColumn);
  ++video.generation;
}

void Put(Video& video, std::uint8_t byte) {
  switch (byte) {
    case '\r': video.cursorColumn = 0; break;
    case '\n': LineFeed(video); break;
    case 0x08: if (video.cursorColumn > 0) --video.cursorColumn; break;
    case 0x07: break;  // the bell: no sound here
    case '\t':
      // At least one blank is stored, so column 8 goes on to 16; from column 79 Store wraps to 0,
      // which ends the loop.
      do Store(video, ' '); while (video.cursorColumn % 8 != 0);
      break;
    default: Store(video, byte); break;
  }
  SyncCursor(video);
}

}  // namespace platform::teletype
