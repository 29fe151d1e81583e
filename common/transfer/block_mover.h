#pragma once
// The one copy engine: moves a stretch of a source file to a target file block by block through
// the program's buffer (one read and one write a block), keeps up to two progress lines and
// their estimates, and handles failed transfers, keys and stops as the program's policy says.
// The block is the unit of progress, of a retry and of a stop.
#include <cstdint>

#include "common/files/files.h"
#include "common/transfer/progress_line.h"

namespace transfer {

// Where a stop leaves the target: it holds the source's bytes before `sourceOffset` once it is
// cut back to `targetLength` (-1: it is whole as it stands, no block is half-way).
struct StopPoint {
  std::int32_t sourceOffset = 0;
  std::int32_t targetLength = -1;
};

enum class StopReason : std::uint8_t {
  kRetryRefused,   // Escape at a retry prompt
  kQuitConfirmed,  // O at the quit prompt
};

struct Stop {
  StopReason reason;
  StopPoint point;
  files::File& target;  // still open
};

// A block that has reached the target.
// Its bytes are the first `count` of the copy buffer, which only the machine reaches
// (Machine::CopyBufferCrc32c).
struct MovedBlock {
  const platform::CopyBuffer& buffer;
  std::uint16_t count;
  std::int32_t sourceOffset;  // of its first byte
};

// The look of the prompts: the splitter keeps the prompt's row and erases its retry text where
// the cursor stands; the installer keeps the whole screen, names the failure under the message
// and lets the retry text stand for two retraces.
enum class PromptStyle : std::uint8_t { kSplitter, kInstaller };
// What a key typed during the copy does.
enum class QuitKeys : std::uint8_t {
  kIgnored,         // not looked at
  kAnyKeyOpens,     // any key opens the quit prompt
  kEscapeOpens,     // Escape opens it, other keys are dropped
};
// What a failed read or write does.
enum class Failures : std::uint8_t { kRetryPrompt, kImmediateStop };
// How the time left is counted and written: without the block just moved, in words ("45
// secondes"), or with it, short ("45s").
enum class EstimateStyle : std::uint8_t { kWords, kShort };

// What differs between the programs and their copies. Plain data and two functions with a
// context, so that nothing is allocated.
struct Policy {
  PromptStyle prompts = PromptStyle::kSplitter;
  // After a retry that worked, one more key is read before the copy goes on.
  bool keyAfterGoodRetry = false;
  QuitKeys quitKeys = QuitKeys::kIgnored;
  Failures failures = Failures::kRetryPrompt;
  EstimateStyle estimate = EstimateStyle::kWords;
  void* context = nullptr;
  // A stop the user asked for. It ends the program; should it return, the program ends anyway.
  void (*stop)(void* context, const Stop& stop) = nullptr;
  // Every block once it is in the target; may be null.
  void (*blockMoved)(void* context, const MovedBlock& block) = nullptr;
};

// A progress line and the bytes its figures count: `done` of `whole` before the first block.
struct LineOfRun {
  ProgressLine* line = nullptr;
  std::int32_t done = 0;
  std::int32_t whole = 0;
};

struct Run {
  files::File& source;
  files::File& target;
  // Where the two files stand when the run starts (a retry goes back to its block's start).
  std::int32_t sourceStart = 0;
  std::int32_t targetStart = 0;
  std::int32_t length = 0;  // bytes to move
  platform::CopyBuffer buffer{};  // its whole size is one block
  std::uint8_t messageRow = 0;  // where the prompts go
  LineOfRun lines[2] = {};
};

// Returns once `length` bytes are in the target, both files standing after them. An immediate
// stop names the caller's place.
void MoveBlocks(files::Files& files, const Policy& policy, const Run& run,
                files::Where where = files::Where::Here());

}  // namespace transfer
