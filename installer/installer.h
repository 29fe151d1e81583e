#pragma once
// The installer "install": rebuilds a file from its slices on a set of floppies, and can stop
// half-way and continue later from the destination directory.
#include <cstdint>
#include <memory>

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
  InstallBackup backup;
  bool resumeMode = false;
  std::uint16_t diskIndex = 0;
  std::unique_ptr<std::uint8_t[]> copyBuffer;  // absent until PrepareJoin
  std::uint16_t copyBufferSize = 0;
  files::File sliceFile;
  files::File targetFile;
  std::uint8_t lastKey = 0;

  // Progress layout and counters of the join.
  std::int32_t remainingBytes = 0;
  std::uint8_t totalBarColumn = 0, totalBarRow = 0, totalBarWidth = 0, totalEstimateColumn = 0;
  std::uint8_t sliceRow = 0, messageRow = 0;
  transfer::Rates rates;

  // The slice being joined.
  ShortString sliceName;
  std::int32_t sliceSize = 0;
  std::int32_t sliceOffset = 0;
  std::int32_t blockSize = 0;
  std::uint8_t sliceBarColumn = 0, sliceBarWidth = 0, sliceEstimateColumn = 0;
  // Where the block being moved starts in the destination file: a failed block is retried, and
  // a stop recorded, from there.
  std::int32_t blockTargetStart = 0;

  // What the resume dialog records for a stop inside a slice: the slice offset the destination
  // file has reached, and the length to cut the file back to first (-1: keep it as it is).
  std::int32_t stopSliceOffset = 0;
  std::int32_t stopTargetLength = -1;
  bool backupWritten = false;  // "crash.crh" was written in this run

  // Start-up, exit and script loading.
  void StartInstallation();
  void InstallerCleanup();
  [[noreturn]] void InstallerExitBanner();

  // Backup record and resume.
  void LoadBackup();
  void SearchBackup();
  void TryResume();
  void OfferResumeLater(bool sliceOpen);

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
  void WaitForFloppy();
  void AskForFloppyHolding(std::int32_t number, const ShortString& file);
  void RetryTransfer(bool reading, std::uint8_t ioResult);
  void ConfirmQuit();
  std::uint8_t TransferBlock(bool reading);
  void DrawTotalProgress();
  void DrawSliceProgress(bool finished);
  void WriteEstimate(std::uint8_t column, std::uint8_t row, std::int32_t rest);
  void FetchInstallerFile();
};

// The whole run of the installer on one machine; ends through Machine::Exit.
[[noreturn]] void Run(platform::Machine& pc);

}  // namespace installer
