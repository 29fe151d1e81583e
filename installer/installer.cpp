// Start-up, clean-up and the exit banner of the installer.
#include "installer/installer.h"

#include <string>

#include "installer/names.h"
#include "platform/cp437.h"

namespace installer {

namespace {

// The banner's build settings are UTF-8; the screen shows cp437. A character that the code page
// lacks is shown as '?'.
ShortString BuildSetting(std::string_view utf8) {
  ShortString out;
  while (!utf8.empty()) {
    std::size_t used = 0;
    int code = platform::cp437::DecodeOne(utf8, used);
    out.Append(static_cast<std::uint8_t>(code < 0 ? '?' : code));
    utf8.remove_prefix(used == 0 ? 1 : used);
  }
  return out;
}

}  // namespace

Installer::Installer(platform::Machine& machine) : pc(machine), console(machine), files(machine, console) {
  console.CurrentColor = 0x07;
  files.fatalExitCode = 1;
}

void Installer::StartInstallation() {
  files.cleanupHook = [this] { InstallerCleanup(); };

  startDirectory = files.CurrentDirectory();
  if (startDirectory.empty() || startDirectory[startDirectory.length() - 1] != '\\') startDirectory.Append(std::uint8_t{'\\'});

  // A record in the start-up directory continues that installation. One that is rejected
  // leaves no installation data at all, so the script is read as if there were no record.
  resumeMode = false;
  if (files.FileExists("crash.crh"_k)) {
    resumeMode = true;
    LoadBackup();
  }
  if (!resumeMode) {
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
  if (copyBuffer) {
    copyBuffer.reset();
    copyBufferSize = 0;
  }
  console.NormalCursor();
}

void Installer::InstallerExitBanner() {
  InstallerCleanup();
  console.WriteColored("Rassemblix"_k, 0x1F);
  console.WriteColored(" v"_k, 0x17);
  console.WriteLineColored("0.5.5"_k, 0x1E);
  console.WriteText("Créateur: "_k);
  console.WriteLineColored(BuildSetting(TRONSEK_AUTHOR), 0x0A);
  console.WriteText("Email   : "_k);
  console.WriteLineColored(BuildSetting(TRONSEK_EMAIL), 0x0A);
  console.WriteText("Sources : "_k);
  console.WriteLineColored(BuildSetting(TRONSEK_SOURCES), 0x0A);
  pc.Exit(0);
}

void Run(platform::Machine& pc) {
  Installer installer(pc);
  installer.StartInstallation();
  installer.PrepareJoin();
  installer.JoinSlices();
  installer.FinishInstallation();
}

}  // namespace installer
