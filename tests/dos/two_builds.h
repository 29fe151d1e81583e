#pragma once
// Both builds of the programs on one world of files: drive C: of the e2e sandbox with a work
// folder and a data folder in capitals (DOS shows names in capitals, so the Linux run then shows
// the same ones), a floppy folder as A:, the DOS programs run in DOSBox and the Linux programs
// run headless, each with the same key bytes.
#include <string>
#include <vector>

#include "dos/dosbox.h"
#include "e2e/sandbox.h"

namespace dosbox {

// Key bytes from a literal, 00h bytes included.
template <std::size_t N>
std::string Keys(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// What a run left: its exit code and its final screen as lines of UTF-8 (trailing blanks cut).
struct Ending {
  int exitCode = -1;
  std::string screen;
};

class TwoBuilds {
 public:
  TwoBuilds();

  e2e::Sandbox sandbox;
  std::string work;    // C:\TRAVAIL
  std::string data;    // C:\FICHIERS (the sandbox has its own c/donnees)
  std::string floppy;  // the folder behind A:

  // A DOS program of the build: TRONSEK.EXE, INSTALL.EXE.
  static std::string DosBinary(const std::string& name) { return DosProgram(name); }

  // Runs one DOS command line in DOSBox, with `floppy` as A: (a folder mount when `image` is
  // empty, the image otherwise; none when `withFloppy` is false).
  Ending RunDos(const std::string& directory, const std::string& line, const std::string& keys, bool withFloppy = true,
                const std::string& image = "");
  // Runs a Linux program with A: on `floppy`, starting in the host folder `hostDirectory`.
  Ending RunLinux(const std::string& binary, const std::vector<std::string>& arguments, const std::string& hostDirectory,
                  const std::string& keys, bool withFloppy = true);

  // A file of `size` pattern bytes in C:\FICHIERS.
  std::string MakeSource(const std::string& name, std::size_t size, unsigned seed);
  // Empties the floppy folder.
  void EmptyFloppy();

  std::string lastLog;  // DOSBox's output when a run went wrong

 private:
  Bench bench_;
};

}  // namespace dosbox
