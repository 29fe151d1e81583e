// Start-up, clean-up and the exit banner of the installer.
#include "installer/installer.h"


#include "common/console/banner.h"
#include "installer/names.h"

namespace installer {

Installer::Installer(platform::Machine& machine) : pc(machine), console(machine), files(machine, console) {
  console.CurrentColor = color::kNormal;
  files.fatalExitCode = 1;
}

void Installer::StartInstallation() {
  files.cleanupHook = {[](void* self) { static_cast<Installer*>(self)->InstallerCleanup(); }, this};

  startDirectory = files.CurrentDirectory();
  if (startDirectory.empty() || startDirectory[startDirectory.length() - 1] != '\\') {
    if (startDirectory.length() == ShortString::kMaxLength) {
      startDirectory = ShortString();  // not a directory the clean-up could go back to
      files.FatalReport("lecture du répertoire courant"_k, files::kPathTooLongText);
    }
    startDirectory.Append(std::uint8_t{'\\'});
  }

  // A record in the start-up directory continues that installation. One that is rejected
  // leaves no installation data at all, so the script is read as if there were no record. On a
  // floppy it would make the floppy the destination, where a slice is joined onto itself: it is
  // refused before anything is written.
  resume.active = false;
  if (files.FileExists(BackupName())) {
    RefuseFloppy(startDirectory);
    resume.active = true;
    LoadBackup();
    resume.startedInDestination = resume.active;
  }
  if (!resume.active) {
    files::ReadInstallScript(files, script);
    CheckFileNameOfScript();
  }

  ChooseDestination();
  EnterDestinationDirectory();
  ClaimDestination();
  SearchBackup();
}

// The file and the record of a destination are one installer's at a time: another one would
// replace or delete them under this one's feet. (A record found at the start was only read.)
void Installer::ClaimDestination() {
  if (pc.dos().ClaimCurrentDirectory() != 0) {
    files.FatalReport("l'accès au répertoire destination"_k, "Une autre installation utilise ce répertoire"_k);
  }
}

void Installer::RefuseFloppy(const ShortString& path) {
  if (pc.dos().OnFloppy(path.view())) files.FatalReport("la capture du répertoire"_k, kFloppyDestinationText);
}

void Installer::CheckFileNameOfScript() {
  if (!IsBareFileName(script.fileName)) files.FatalReport("l'analyse du fichier TDX"_k, "Nom du fichier complet incorrect"_k);
}

void Installer::InstallerCleanup() {
  // A copy of the installer cut short is never left where it could be started.
  if (leftovers.installerCopy) {
    leftovers.installerCopy = false;
    EraseIfThere(InstallerCopyName());
  }
  if (!startDirectory.empty()) files.ChangeDirectory(WithoutTrailingBackslash(startDirectory));
  if (copyBuffer.allocated()) pc.ReleaseCopyBuffer(copyBuffer);
  console.NormalCursor();
}

void Installer::InstallerExitBanner() {
  InstallerCleanup();
  console::WriteBanner(console, "Rassemblix"_k, "0.5.5"_k);
  pc.Exit(0);
}

void Run(platform::Machine& pc) {
  Installer installer(pc);
  installer.StartInstallation();
  installer.PrepareJoin();
  installer.JoinSlices();
  installer.CheckRebuiltFile();
  installer.FinishInstallation();
}

}  // namespace installer
