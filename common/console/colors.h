#pragma once
// The colours of the programs' screens, named by what they show. Each is a PC text attribute:
// bits 0-3 the foreground, 4-6 the background, 7 blink. A role keeps its own name even where it
// shares a value with another: the screens are what users compare, cell by cell, so a value
// changes only together with the screen it belongs to.
#include <cstdint>

namespace console::color {

// Lines on black.
inline constexpr std::uint8_t kNormal = 0x07;     // plain text; every cell a clear or a scroll leaves
inline constexpr std::uint8_t kValue = 0x0A;      // a name, a size, a count; a good outcome ("supprimé")
inline constexpr std::uint8_t kError = 0x0C;      // what went wrong
inline constexpr std::uint8_t kHint = 0x0D;       // which key does what; what runs while the user waits
inline constexpr std::uint8_t kHighlight = 0x0E;  // the names in a line that says what is made; a limit
inline constexpr std::uint8_t kNotice = 0x0E;     // worth a look, not wrong: a record found, a set unchecked
inline constexpr std::uint8_t kEmphasis = 0x0F;   // a question, what is being made, the reason's arrow
inline constexpr std::uint8_t kDone = 0x0F;       // "OK", "terminé": a step that went through
inline constexpr std::uint8_t kAnswerYes = 0x0F;  // the answer echoed after a yes/no question
inline constexpr std::uint8_t kAnswerNo = 0x0A;
inline constexpr std::uint8_t kDetail = 0x0D;     // the fatal report's detail line

// The progress line: "000% ░░░ estimate".
inline constexpr std::uint8_t kPercentStart = 0x09;  // the zeros it is drawn with
inline constexpr std::uint8_t kPercent = 0x0E;       // the percentage once it moves
inline constexpr std::uint8_t kBar = 0x0A;           // the bar's full cells
inline constexpr std::uint8_t kEstimate = 0x0F;      // the time left, and "terminé" in its place

// Headings and prompts.
inline constexpr std::uint8_t kHeading = 0x3F;     // "[ … ]" over a part of the screen
inline constexpr std::uint8_t kHelpLabel = 0x3F;   // "Remarque:", "Exemple :" of the name prompt
inline constexpr std::uint8_t kNoteLabel = 0x1E;   // "Remarque:" under the file information
inline constexpr std::uint8_t kNamePrompt = 0x1F;  // the question of the name prompt
inline constexpr std::uint8_t kNameField = 0x0E;   // the row the file name is typed into
inline constexpr std::uint8_t kDestinationField = 0x0A;  // the row the destination is typed into
inline constexpr std::uint8_t kEditText = 0x2F;    // the line editor's text
inline constexpr std::uint8_t kEditField = 0x1E;   // the empty rest of its field
inline constexpr std::uint8_t kFloppyPrompt = 0x2F;  // "insérez la disquette …"
inline constexpr std::uint8_t kFloppyNumber = 0x2E;  // the floppy's number in it
inline constexpr std::uint8_t kAlert = 0x6E;       // what stops the run to ask: a retry, quitting, replacing
inline constexpr std::uint8_t kRestart = 0x4E;     // a stopped installation starting again from nothing
inline constexpr std::uint8_t kFrame = 0x7F;       // the installer's title and the double line around it
inline constexpr std::uint8_t kResumeBox = 0x3F;   // how to go on later
inline constexpr std::uint8_t kResumeBoxPath = 0x1E;  // the directory to go on from

// The success screen.
inline constexpr std::uint8_t kSuccessShade = 0x03;  // the shaded band behind the lines
inline constexpr std::uint8_t kSuccess = 0x3F;
inline constexpr std::uint8_t kSuccessName = 0x3E;  // the file and the directory in them
inline constexpr std::uint8_t kInvitation = 0x09;   // "--- Enfoncez une touche pour quitter ---"

// The exit banner.
inline constexpr std::uint8_t kBannerName = 0x1F;
inline constexpr std::uint8_t kBannerMark = 0x17;  // " v"
inline constexpr std::uint8_t kBannerVersion = 0x1E;

}  // namespace console::color
