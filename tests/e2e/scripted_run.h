#pragma once
// Headless runs driven step by step: wait for a screen, then type the answer, so that no answer
// is ever taken by a copy loop's keyboard poll. And a floppy set made by the real splitter.
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/sandbox.h"

namespace e2e {

inline constexpr char kF11[] = "\x85";
inline constexpr char kF12[] = "\x86";

struct Step {
  std::string waitFor;  // a text of the screen at a key wait; empty: type at once
  std::string keys;     // typed once it shows
};

// Runs the steps in order; false (with the screen in `failure`) when a screen never showed.
bool Drive(ProgramRun& run, const std::vector<Step>& steps, std::string& failure);

// The steps that take a splitter through the installation name, the confirmation and the
// prompt for floppy 1, answered with Enter.
std::vector<Step> SplitterToFirstFloppy();

// Cuts `source` (written to C:\donnees\big.bin) onto the box with the real splitter: floppies
// disk001.. each with its slice, the first one with the script and the installer.
bool CutOntoBox(Sandbox& sandbox, const std::string& source, std::string& failure);

// The steps that take an installer, waiting at the prompt for floppy 2 with floppy 1 in the
// box's drive, through floppies 2 and 3 to its end.
std::vector<Step> JoinFloppiesTwoAndThree();

// Bytes that read as a script the splitter wrote (87 bytes, "QVZ05", text lengths within their
// fields): beside the file to cut, the next cut replaces such a file instead of refusing it.
inline bool IsSplittersScript(const std::string& bytes) {
  return bytes.size() == 87 && bytes.compare(0, 5, "QVZ05") == 0 && static_cast<unsigned char>(bytes[5]) <= 12 &&
         static_cast<unsigned char>(bytes[18]) <= 62;
}

}  // namespace e2e
