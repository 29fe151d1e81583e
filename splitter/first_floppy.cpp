// The first floppy: the installation script and the installer, and the script's correction at
// the end of a run whose floppy estimate was wrong.
#include "common/files/paths.h"
#include "splitter/splitter.h"

namespace splitter {

void Splitter::PrepareFirstFloppy() {
  console.WriteText("Crée le script d'installation : "_k);
  Copy(files::ScriptName(), "A:\\install.tdx"_k);
  console.WriteText("Copie le programme d'installation : "_k);
  ShortString installer = startDirectory;
  installer += files::InstallerName();
  ShortString destination = "A:\\"_k;
  destination += files::NamePart(files::InstallerName());
  Copy(installer, destination);
}

void Splitter::FinishScript() {
  if (slicing.diskIndex != script.diskCount) {
    script.diskCount = slicing.diskIndex;
    console.WriteText("Le nombre de disquette estimé s'est avéré incorrect : "_k);
    files::WriteInstallScript(files, script, files::ScriptCreation::kRewrite);
    console.WriteLineColored("recrée"_k, color::kValue);
    // From here the local script is the only one with the right count: an end before the first
    // floppy holds it too leaves it beside the file to cut.
    leftovers.script = ShortString();

    AskForFloppy("Veuillez réinsérer la disquette n°"_k, 1);
    // Any floppy that holds a script is taken as the first one.
    while (!files.FileExists("A:\\install.tdx"_k)) {
      console.WriteColored("- La première disquette SVP -"_k, color::kHint);
      std::uint8_t key = console.ReadKey();
      EraseCurrentLine();
      if (key == console::key::kEscape) SplitterExitBanner(false);
    }
    ErasePreviousLine();
    console.WriteText("Remplace le script d'installation : "_k);
    Copy(files::ScriptName(), "A:\\install.tdx"_k);
  }

  ShortString local = files::ScriptName();
  if (files.FileExists(local)) {
    files::File scriptFile;
    files.CheckIo(files.OpenExisting(scriptFile, platform::kReadOnly, local, ShortString()),
                  "ouverture du script à supprimer"_k, files::FileName(files::ScriptName()));
    files.Close(scriptFile);
    files.Erase(scriptFile);
    leftovers.script = ShortString();
  }
}

}  // namespace splitter
