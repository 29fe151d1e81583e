#pragma once
// The installer "install": rebuilds a file from its slices on a set of floppies, and can stop
// half-way and continue later from the destination directory.
#include <cstdint>

#include "common/console/console.h"
#include "common/files/files.h"
#include "common/files/install_script.h"
#include "common/files/slice_sums.h"
#include "platform/short_string.h"
#include "common/transfer/copy_with_progress.h"
#include "installer/install_backup.h"
#include "platform/machine.h"

namespace installer {

namespace color = console::color;

// Everything the installer keeps for one run. Each step of the run is a member function; the
// steps that end the program never return.
struct Installer {
  explicit Installer(platform::Machine& machine);

  platform::Machine& pc;
  console::Console console;
  files::Files files;

  ShortString startDirectory;  // with its drive, always ending in a backslash
  ShortString destDir;
  files::InstallScript script;
  files::File sliceFile;
  files::File targetFile;

  // What a backup record found at the start gives the run.
  struct Resume {
    // The join goes on from `record`: set while the record is being checked, and until the
    // first slice of the join is open.
    bool active = false;
    InstallBackup record;
    bool recordWritten = false;  // "crash.crh" was written in this run
    bool startedInDestination = false;  // from a record in the start-up directory
  } resume;
  // The installer's copy of itself lies under this name in the destination until it is complete.
  static consteval StoredText InstallerCopyName() { return "install.$$$"_k; }
  // What this run has made in the destination and not yet removed or completed: the clean-up
  // removes it. (The partial file and "crash.crh" are kept on purpose, for a later run.)
  struct Leftovers {
    bool installerCopy = false;  // InstallerCopyName(), cut short
  } leftovers;

  // The one buffer every block goes through; not allocated until PrepareJoin.
  platform::CopyBuffer copyBuffer;

  // Where the join stands.
  struct Join {
    std::uint16_t diskIndex = 0;       // floppy of the slice being joined, from 0
    std::int32_t remainingBytes = 0;   // of the whole file, not yet in the destination
    ShortString sliceName;
    std::int32_t sliceSize = 0;
    std::int32_t sliceOffset = 0;      // of the next block in the open slice
  } join;

  // The join's screen: the total line, the slice line two rows below it, the prompts below that.
  struct JoinScreen {
    transfer::ProgressLine total;
    transfer::ProgressLine slice;
    std::uint8_t sliceRow = 0, messageRow = 0;
  } joinScreen;

  // The check of the rebuilt file against the sums file of the last floppy. The join keeps
  // one CRC-32C of all it wrote, from where it began; the sums' entries are read from the
  // floppy as the check needs them. Nothing grows with the number of floppies.
  struct Check {
    std::int32_t runStart = -1;   // where the join of this run began in the destination file
    std::int32_t runLength = 0;   // bytes it has written from there, one after the other
    std::uint32_t runCrc = 0;     // their CRC-32C
    std::uint32_t sliceCrc = 0;   // of the blocks of a floppy read again
    // Where the first slice this run joined starts, then the size of each slice it joined, mixed
    // into one number; the same of the sums' entries from that slice on: sums of other sizes
    // describe another cut.
    static std::uint32_t MixSize(std::uint32_t mixed, std::int32_t size) {
      return (mixed ^ static_cast<std::uint32_t>(size)) * 0x01000193u;
    }
    std::uint16_t firstSlice = 0;
    std::uint32_t joinedSizes = 0;
    std::uint32_t entrySizes = 0;
    enum class Outcome : std::uint8_t { kNoSums, kChecked, kImpossible } outcome = Outcome::kNoSums;
    files::SumsHead sums;
    ShortString sumsName;  // on the floppy drive
    // Slices found damaged, to be read again from their floppies; more are found by looking again.
    struct Damaged {
      std::uint16_t slice;
      std::int32_t start;
      files::SliceSum sum;
    };
    static constexpr std::uint8_t kDamagedKept = 8;
    Damaged damaged[kDamagedKept];
    std::uint8_t damagedCount = 0;
    bool moreDamaged = false;
    std::int32_t entryStart = 0;  // of the entry the search stands at
    // A damaged floppy being asked for again, and where its slice starts in the destination.
    bool rereading = false;
    std::int32_t damagedStart = 0;
  } check;

  // Where a stopped join leaves the destination file, for the resume dialog.
  struct StopAt {
    bool sliceOpen = false;  // stopped inside the slice of join.diskIndex, at `point`
    transfer::StopPoint point;
  };

  // The phases of a run, in the order Run goes through them: StartInstallation (the record in
  // the start-up directory or the script, then the destination chosen, entered, claimed and
  // searched for a record), PrepareJoin, JoinSlices, CheckRebuiltFile, FinishInstallation.
  // Start-up, exit and script loading.
  void StartInstallation();
  void InstallerCleanup();
  [[noreturn]] void InstallerExitBanner();

  // Backup record and resume.
  void LoadBackup();
  void SearchBackup();
  void TryResume();
  void OfferResumeLater(const StopAt& stop);

  // Destination.
  void ChooseDestination();
  void EnterDestinationDirectory();
  void ClaimDestination();

  // Join preparation, joining and completion.
  void PrepareJoin();
  void PrepareTargetFile();
  void JoinSlices();
  // After the last slice, when the last floppy holds a sums file: every slice of the destination
  // file against it, a damaged floppy asked for again until its slice matches (Escape stops
  // there, to go on later from that floppy).
  void CheckRebuiltFile();
  // The CRC-32C of `size` bytes of the destination file from `start`; false when they are not
  // all there.
  bool ReadBack(std::int32_t start, std::int32_t size, std::uint32_t& crc);
  [[noreturn]] void FinishInstallation();

 private:
  void CheckFileNameOfScript();
  // Ends with the report that a floppy cannot be the destination when `path` lies on one.
  void RefuseFloppy(const ShortString& path);
  void CheckDiskCount(std::uint16_t firstDisk);
  void CheckFileSize();
  void EraseNamed(const ShortString& name);
  void NameSlice();  // join.sliceName for join.diskIndex
  void EraseIfThere(const ShortString& name);
  // A failed commit is an immediate stop: what follows must not reach the disk before the data.
  void CommitChecked(files::File& file);
  void OpenSlice();
  void WaitForFloppy();
  void AskForFloppyHolding(std::int32_t number, const ShortString& file);
  bool FetchInstallerFile();  // false when the destination's install.exe is another program
  bool SameFiles(const ShortString& first, const ShortString& second);
  void WriteBackupRecord(const StopAt& stop);
  void SaveForLater(const StopAt& stop);
  void MoveSlice();
  bool ReadSums(const files::SumsEntries* entries);
  void ReadFloppyAgain(const Check::Damaged& damaged);
  [[noreturn]] void StopAtDamagedFloppy();
  void NameDamagedFloppy();
};

// The whole run of the installer on one machine; ends through Machine::Exit.
[[noreturn]] void Run(platform::Machine& pc);

}  // namespace installer
