// Start-up checks, clean-up and the exit banner.

#include "common/console/banner.h"
#include "common/files/paths.h"
#include "splitter/splitter.h"

namespace splitter {

namespace {

// The invitation to quit ends the name prompt, nine rows below the field the name is typed in.
constexpr std::uint8_t kFieldRowsAbove = 9;

void DrawNamePrompt(console::Console& con) {
  con.WriteLineColored("Veuillez entrer le nom du fichier à découper (répertoire + nom + extension) :"_k,
                       color::kNamePrompt);
  con.FillCharsColored(console::kColumns, ' ', color::kNameField);
  con.NewLine();
  con.WriteColored("Remarque:"_k, color::kHelpLabel);
  con.WriteLine(" Vous pouvez aussi lancer 'Tronsek.exe' suivi du nom du fichier."_k);
  con.WriteColored("Exemple :"_k, color::kHelpLabel);
  con.WriteLineColored(" Tronsek fichier.zip"_k, color::kValue);
  con.WriteLine(ShortString());
  con.WriteColored("Astuce  :"_k, color::kHelpLabel);
  con.WriteLine(" Sous Windows 95/98/2000 créez un raccourci avec la ligne de commande"_k);
  con.WriteText("          '"_k);
  con.WriteColored("C:\\Repertoire\\Tronsek ?"_k, color::kValue);
  con.WriteLine("' (où Repertoire est le répertoire où est"_k);
  con.WriteText("          "_k);
  con.WriteLine("installé l'utilitaire Tronsek)."_k);
  con.WriteLine(ShortString());
  con.WriteAtColored(-1, static_cast<std::int8_t>(con.cursorRow()), "--- Appuyez sur Entrée pour quitter ---"_k,
                     color::kHint);
}

}  // namespace

void Splitter::StartupChecks() {
  files.cleanupHook = {[](void* self) { static_cast<Splitter*>(self)->SplitterCleanup(); }, this};

  // Whatever name reaches it: a floppy's folder mapped again under another drive is still the
  // floppy the slices would be written to.
  if (pc.dos().OnFloppy(".")) {
    console.WriteLineColored("Ce programme doit être exécuté à partir d'un disque dur !"_k, color::kError);
    pc.Exit(2);
  }

  console.ClearScreen();
  if (!files.FileExists(files::InstallerName())) {
    files.FatalReportWithDetail("initialisation"_k, "Programme d'installation introuvable"_k,
                                "Nom du fichier : install.exe"_k);
  }

  if (!argumentFits) {
    // A cut name would open, and then name the slices after, another file than the one given.
    files.FatalReportWithDetail("ouverture du fichier à découper"_k, files::kPathTooLongText,
                                "fichier:'"_k + firstArgument.Left(68) + "'"_k);
  }
  if (!firstArgument.empty()) {
    sourcePath = firstArgument;
  } else {
    DrawNamePrompt(console);
    console.SetCursorPos(0, static_cast<std::uint8_t>(console.cursorRow() - kFieldRowsAbove));
    sourcePath = ShortString(pc.ReadLine(255));
    if (sourcePath.empty()) SplitterExitBanner(true);
    console.ClearScreen();
  }

  std::uint32_t freeMemory = pc.FreeMemory();
  copyBufferSize = freeMemory < 65535 ? static_cast<std::uint16_t>(freeMemory) : std::uint16_t{65535};
  if (copyBufferSize >= 2048) copyBuffer = pc.AllocateCopyBuffer(copyBufferSize);
  if (!copyBuffer.allocated()) {
    ShortString message = "Mémoire insuffisante : "_k;
    message += ShortString::Number(static_cast<std::int32_t>(freeMemory));
    message += " octets libre contre les "_k;
    message += "2048"_k;
    message += " nécessaires"_k;
    files.FatalReport("l'allocation du tampon mémoire de copie"_k, message);
  }

  // Opened first: a name without a dot comes back completed with one, and the report and every
  // later use name it so.
  const std::uint8_t opened = files.OpenExisting(sourceFile, platform::kReadOnly, sourcePath, ShortString());
  files.CheckIo(opened, "ouverture du fichier à découper"_k, files::FileName(sourcePath));
  // The floppies are where the cut writes: a file on one of them (or that is the image of one)
  // would be written over by its own slices.
  if (pc.dos().OnFloppy(sourcePath.view())) {
    files.FatalReportWithDetail("ouverture du fichier à découper"_k, "Le fichier à découper est sur une disquette"_k,
                                "fichier:'"_k + sourcePath.Left(68) + "'"_k);
  }
  // Sizes and positions are signed 32-bit: a larger file is refused before anything is written.
  std::int64_t largeSize = 0;
  files.Checked(pc.dos().LargeSize(sourceFile.handle, largeSize));
  if (largeSize > kMaxSourceSize) {
    files.FatalReport("ouverture du fichier à découper"_k, "Fichier trop grand : 2147483647 octets au plus"_k);
  }
  sourceSize = files.FileSize(sourceFile);
  files.Checked(files.Stamp(sourceFile, sourceStamp));
  // A long name typed at the prompt opened the file; the floppies carry the name DOS holds it
  // under, so that the slices, the script and the installed file have one 8.3 name.
  ShortString held;
  if (pc.dos().ShortName(sourcePath.view(), held) == 0 && !held.empty()) {
    ShortString typed = files::NamePart(sourcePath), upperHeld = held;
    while (!typed.empty() && typed[typed.length() - 1] == '.') typed.SetLength(typed.length() - 1);  // ARCHIVE. is ARCHIVE
    files::UpperCase(typed);
    files::UpperCase(upperHeld);
    if (typed != upperHeld) sourcePath = sourcePath.Left(sourcePath.length() - files::NamePart(sourcePath).length()) + held;
  }

  // The installer deletes or reads files of these names in its destination: a file so named
  // could not be rebuilt there.
  ShortString name = files::NamePart(sourcePath);
  for (std::size_t i = 0; i < name.length(); ++i) name.Set(i, console::UpperKey(name[i]));
  if (name == "CRASH.CRH"_k || name == "INSTALL.EXE"_k || name == "INSTALL.TDX"_k) {
    files.FatalReportWithDetail("ouverture du fichier à découper"_k, "Nom réservé aux fichiers de l'installation"_k,
                                "fichier:'"_k + sourcePath.Left(68) + "'"_k);
  }
}

void Splitter::SplitterCleanup() {
  RemoveLeftovers();
  if (!startDirectory.empty()) {
    // DOS takes a directory without its closing backslash, except the root (C:\).
    ShortString directory = startDirectory;
    if (directory.length() > 3 && directory[directory.length() - 1] == '\\') directory.SetLength(directory.length() - 1);
    files.ChangeDirectory(directory);
  }
  if (copyBuffer.allocated()) pc.ReleaseCopyBuffer(copyBuffer);
  console.NormalCursor();
}

// Both names are full paths, so this works from any current directory. A failure leaves the
// file, which the next run then names in its refusal.
void Splitter::RemoveLeftovers() {
  auto remove = [this](ShortString& path) {
    if (!path.empty()) pc.dos().Delete(path.view());
    path.SetLength(0);  // once: the clean-up may run again
  };
  remove(leftovers.slice);
  remove(leftovers.script);
}

void Splitter::SplitterExitBanner(bool clearFirst) {
  SplitterCleanup();
  if (clearFirst) {
    console.ClearScreen();
  } else {
    console.WriteLine(ShortString());
  }
  console::WriteBanner(console, "Tronsek"_k, "0.5.1"_k);
  console.NewLine();
  pc.Exit(0);
}

}  // namespace splitter
