#pragma once
// Tronsek, the splitter: cuts one big file onto 1.44 MB floppies in drive A:, the first of which
// also receives the installation script and the installer.
#include <cstdint>
#include <string_view>

#include "common/console/console.h"
#include "common/files/files.h"
#include "common/files/install_script.h"
#include "common/files/slice_sums.h"
#include "platform/short_string.h"
#include "common/transfer/copy_with_progress.h"
#include "platform/machine.h"

namespace splitter {

namespace color = console::color;

// Bytes counted per floppy: the free space of an empty formatted 1.44 MB floppy.
inline constexpr std::int32_t kFloppyCapacity = 1457664;
inline constexpr std::int32_t kFirstFloppyMinFree = 100200;
inline constexpr std::int32_t kOtherFloppyMinFree = 1000200;
// The slice counter has three digits; a set never holds more floppies than this.
inline constexpr std::uint16_t kMaxFloppies = 999;
// The largest file DOS sizes and positions can address.
inline constexpr std::int64_t kMaxSourceSize = 0x7FFFFFFF;

// The program state of one run, with the console and file libraries it works through.
struct Splitter {
  explicit Splitter(platform::Machine& machine) : pc(machine), console(machine), files(machine, console) {}
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;

  platform::Machine& pc;
  console::Console console;
  files::Files files;

  // The command line.
  ShortString firstArgument;  // its first argument, unchanged
  bool argumentFits = true;   // false when the argument passed 255 characters (it is refused)

  // The file to cut: opened by the start-up checks, read once from start to end.
  ShortString sourcePath;     // completed by OpenExisting
  files::File sourceFile;
  std::int32_t sourceSize = 0;
  platform::FileStamp sourceStamp;  // as it was opened: it must not change

  // What the whole run works with, until the clean-up.
  ShortString startDirectory;  // with its closing backslash; empty until the run is confirmed
  platform::CopyBuffer copyBuffer;
  std::uint16_t copyBufferSize = 0;
  files::InstallScript script;

  // The slicing run: the floppy being filled and the slice cut for it.
  struct Slicing {
    std::uint16_t diskIndex = 0;  // floppy being filled, from 0
    std::int32_t remainingBytes = 0;
    std::int32_t sliceSize = 0;
    ShortString sliceDirectory;  // the directory of the file to cut, with its closing backslash
    ShortString slicePath;
    // Each slice's size and CRC-32C, taken from the blocks as they are cut, for the sums file on
    // the last floppy.
    files::SliceSums sums;
    std::uint32_t sliceCrc = 0;
  } slicing;

  // What this run has put beside the file to cut and not yet removed, by full path (empty: none).
  // The clean-up removes it, so that the names a run checks before cutting are only ever the
  // user's own files.
  struct Leftovers {
    ShortString script;
    ShortString slice;
  } leftovers;

  // The phases of a run, in the order Run goes through them.
  void StartupChecks();
  void ShowFileInformation();
  // The slicing run: the installation name and the confirmation, the floppies one after
  // another, then the sums on the last floppy and the script's count on the first one.
  void ConfirmRun();
  void FillFloppies();
  // Ends with a report when the file to cut is no longer the one that was opened.
  void CheckSourceUnchanged();
  // On the last floppy: the sums file, or one line saying the set has none when the floppy has
  // no room left for it.
  void WriteSums();
  void FinishScript();
  [[noreturn]] void SplitterExitBanner(bool clearFirst);
  void SplitterCleanup();

 private:
  void PrepareFirstFloppy();
  // Refuses to cut when a name the cut may create beside the file is taken, or is the file.
  void RefuseNamesInUse();
  [[noreturn]] void NameInUse(const ShortString& path);
  bool IsOurScript(const ShortString& path);
  void RemoveLeftovers();

  // CopyWithProgress with the splitter's buffer, I/O check and banner.
  void Copy(const ShortString& source, const ShortString& destination);

  // "<text>n°<number>, puis enfoncez une touche." and the key; Escape ends with the banner.
  void AskForFloppy(const ShortString& text, std::int32_t number);
  // An answered line is blanked and the cursor goes back to its start: the line the cursor is on
  // (after a key at its end), or the one above it (after a line that ended).
  void EraseCurrentLine();
  void ErasePreviousLine();
};

// The whole run of the splitter on one machine; ends through Machine::Exit.
// `firstArgument` is the command line's argument in cp437; one longer than 255 characters is refused.
[[noreturn]] void Run(platform::Machine& pc, std::string_view firstArgument);

}  // namespace splitter
