#pragma once
// The installer "install": rebuilds a file from its slices on a set of floppies, and can stop
// half-way and continue later from the destination directory.
#include <cstdint>

#include "common/console/console.h"
#include "common/files/files.h"
#include "common/files/install_script.h"
#include "platform/short_string.h"
#include "common/transfer/copy_with_progress.h"
#include "installer/install_backup.h"
#include "platform/machine.h"

namespace installer {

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
  } resume;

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

  // Where a stopped join leaves the destination file, for the resume dialog.
  struct StopAt {
    bool sliceOpen = false;  // stopped inside the slice of join.diskIndex, at `point`
    transfer::StopPoint point;
  };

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

  // Join preparation, joining and completion.
  void PrepareJoin();
  void PrepareTargetFile();
  void JoinSlices();
  [[noreturn]] void FinishInstallation();

 private:
  void CheckFileNameOfScript();
  void CheckDiskCount(std::uint16_t firstDisk);
  void CheckFileSize();
  void EraseNamed(const ShortString& name);
  void OpenSlice();
  void WaitForFloppy();
  void AskForFloppyHolding(std::int32_t number, const ShortString& file);
  void FetchInstallerFile();
  void WriteBackupRecord(const StopAt& stop);
};

// The whole run of the installer on one machine; ends through Machine::Exit.
[[noreturn]] void Run(platform::Machine& pc);

}  // namespace installer
