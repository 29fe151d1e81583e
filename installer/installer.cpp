// Start-up, clean-up and the exit banner of the installer.
#include "installer/installer.h"


#include "common/console/banner.h"
#include "installer/names.h"

namespace installer {

Installer::Installer(platform::Machine& machine) : pc(machine), console(machine), files(machine, console) {
  console.CurrentColor = 0x07;
  files.fatalExitCode = 1;
}

void Installer::StartInstallation() {
  files.cleanupHook = {[](void* self) { static_cast<Installer*>(self)->InstallerCleanup(); }, this};

  startDirectory = files.CurrentDirectory();
  if (startDirectory.empty() || startDirectory[startDirectory.length() - 1] != '\\') startDirectory.Append(std::uint8_t{'\\'});

  // A record in the start-up directory continues that installation. One that is rejected
  // leaves no installation data at all, so the script is read as if there were no record.
  resume.active = false;
  if (files.FileExists("crash.crh"_k)) {
    resume.active = true;
    LoadBackup();
  }
  if (!resume.active) {
    files::ReadInstallScript(files, script);
    CheckFileNameOfScript();
  }

  ChooseDestination();
  EnterDestinationDirectory();
  SearchBackup();
}

void Installer::CheckFileNameOfScript() {
  if (!IsBareFileName(script.fileName)) files.FatalReport("l'analyse du fichier TDX"_k, "Nom du fichier complet incorrect"_k);
}

void Installer::InstallerCleanup() {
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
