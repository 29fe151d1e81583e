// The first floppy: the installation script and the installer, and the script's correction at
// the end of a run whose floppy estimate was wrong.
#include "common/files/paths.h"
#include "splitter/splitter.h"

namespace splitter {

void Splitter::PrepareFirstFloppy() {
  console.WriteText("Crée le script d'installation : "_t);
  Copy("install.tdx"_t, "A:\\install.tdx"_t);
  console.WriteText("Copie le programme d'installation : "_t);
  ShortString installer = startDirectory;
  installer += "install.exe"_t;
  ShortString destination = "A:\\"_t;
  destination += files::NamePart("install.exe"_t);
  Copy(installer, destination);
}

void Splitter::FinishScript() {
  if (diskIndex != script.diskCount) {
    script.diskCount = diskIndex;
    console.WriteText("Le nombre de disquette estimé s'est avéré incorrect : "_t);
    files::WriteInstallScript(files, script);
    console.WriteLineColored("recrée"_t, 0x0A);

    console.WriteColored("Veuillez réinsérer la disquette n°"_t, 0x2F);
    console.WriteNumberColored(1, 0x2E);
    console.WriteLineColored(", puis enfoncez une touche."_t, 0x2F);
    if (console.ReadKey() == console::key::kEscape) SplitterExitBanner(false);
    // Any floppy that holds a script is taken as the first one.
    while (!files.FileExists("A:\\install.tdx"_t)) {
      console.WriteColored("- La première disquette SVP -"_t, 0x0D);
      std::uint8_t key = console.ReadKey();
      console.SetCursorColumn(0);
      console.FillChars(80, ' ');
      console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 1));
      if (key == console::key::kEscape) SplitterExitBanner(false);
    }
    console.SetCursorPos(0, static_cast<std::uint8_t>(console.cursorRow() - 1));
    console.FillChars(80, ' ');
    console.SetCursorRow(static_cast<std::uint8_t>(console.cursorRow() - 1));
    console.WriteText("Remplace le script d'installation : "_t);
    Copy("install.tdx"_t, "A:\\install.tdx"_t);
  }

  ShortString local = "install.tdx"_t;
  if (files.FileExists(local)) {
    files::File scriptFile;
    files.CheckIo(files.OpenExisting(scriptFile, platform::kReadOnly, local, ShortString()),
                  "ouverture du script à supprimer"_t, "install.tdx"_t);
    files.Close(scriptFile);
    files.Erase(scriptFile);
  }
}

}  // namespace splitter
