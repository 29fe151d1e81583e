// The check of the rebuilt file and the success screen.
#include "installer/installer.h"

namespace installer {

namespace {

struct BandRow {
  std::uint8_t column;
  std::uint8_t count;
  std::uint8_t ch;
};
// Eight rows of shading from the top, light at the edges and full in the middle, behind the two
// lines.
constexpr std::uint8_t kFull = console::kColumns;
constexpr BandRow kSuccessBand[8] = {
    {32, 16, 0xB0}, {13, 53, 0xB1}, {4, 72, 0xB2}, {0, kFull, 0xDB},
    {0, kFull, 0xDB}, {4, 72, 0xB2}, {13, 53, 0xB1}, {32, 16, 0xB0},
};
// The rows of the screen below the band's middle: the success line, then the check's verdict,
// the name not given back, and the invitation to end.
constexpr std::int8_t kSuccessRow = 3;
constexpr std::int8_t kVerdictRow = 8;
constexpr std::int8_t kNameKeptRow = 9;
constexpr std::uint8_t kInvitationRow = 10;

// Centred on the row; a line wider than the screen starts at column 0 and goes on below.
std::int8_t CentredColumn(std::size_t length) {
  return static_cast<std::int8_t>(length < console::kColumns ? (console::kColumns - length) / 2 : 0);
}

}  // namespace

void Installer::FinishInstallation() {
  if (files.FilePos(targetFile) != script.fileSize) {
    files.FatalReport("la création du fichier complet"_k, "Taille incorrecte"_k);
  }
  // Another program may have put another file under its name, or taken it away: the success is
  // this run's only while the name holds the file it wrote and checked.
  if (!pc.dos().StillNamed(targetFile.handle)) files.FatalReport("la création du fichier complet"_k, "Fichier remplacé par un autre programme"_k);
  // Complete: a record left from an earlier stop now describes nothing, and a later run would
  // take the whole file for a broken one. It goes before any key is waited for, once the file is
  // on the disk. Without a record there is nothing to order, and the file is left to the system's
  // own write-back like any copy (a sync of the whole file would double the join's time).
  const bool recordRemoved = files.FileExists(BackupName());
  if (recordRemoved) CommitChecked(targetFile);
  files.Close(targetFile);
  if (recordRemoved) EraseNamed(BackupName());
  // Checked, the file takes back the name the host had shortened, where the host has long names,
  // that name is free and the host's rules let the file take it. The screen names the file as it
  // then is on the disk.
  ShortString shown = script.fileName;
  std::uint8_t refused = 0;
  if (check.outcome == Check::Outcome::kChecked && !check.sums.originalName.empty()) {
    refused = pc.dos().GiveLongName(script.fileName.view(), check.sums.originalName.view(), shown);
  }

  console.ClearScreen();
  const ShortString dirText = files.CurrentDirectory();
  console.WriteLine(ShortString());
  for (std::uint8_t row = 0; row < sizeof kSuccessBand / sizeof kSuccessBand[0]; ++row) {
    const BandRow& band = kSuccessBand[row];
    console.FillCharsAtColored(band.column, row, band.count, band.ch, color::kSuccessShade);
  }

  const ShortString lead1 = "Installation réussie, le fichier '"_k;
  const ShortString tail1 = "' a été reconstruit avec succès"_k;
  console.WriteAtColored(CentredColumn((lead1 + shown + tail1).length()), kSuccessRow, lead1, color::kSuccess);
  console.WriteColored(shown, color::kSuccessName);
  console.WriteColored(tail1, color::kSuccess);

  const ShortString lead2 = "dans le répertoire '"_k;
  const ShortString tail2 = "'."_k;
  // Below the first line, however many rows a long name made it take.
  const auto row2 = static_cast<std::int8_t>(console.cursorRow() + 1);
  console.WriteAtColored(CentredColumn((lead2 + dirText + tail2).length()), row2, lead2, color::kSuccess);
  console.WriteColored(dirText, color::kSuccessName);
  console.WriteColored(tail2, color::kSuccess);

  // What the sums of the last floppy said; nothing for a set that has none.
  if (check.outcome != Check::Outcome::kNoSums) {
    const bool checked = check.outcome == Check::Outcome::kChecked;
    const ShortString verdict = checked ? "Fichier contrôlé : identique à l'original."_k
                                        : "Contrôle impossible : fichier de contrôle incorrect."_k;
    console.WriteAtColored(CentredColumn(verdict.length()), kVerdictRow, verdict, checked ? color::kValue : color::kError);
  }
  // Said only where the name was asked back and not given.
  if (refused != 0) {
    const ShortString kept = refused == files::kFileExists ? "Nom d'origine non repris : il existe déjà."_k
                                                           : "Nom d'origine non repris : nom refusé."_k;
    console.WriteAtColored(CentredColumn(kept.length()), kNameKeptRow, kept, color::kNotice);
  }

  const ShortString invitation = "--- Enfoncez une touche pour quitter ---"_k;
  console.WriteAtColored(CentredColumn(invitation.length()), kInvitationRow, invitation, color::kInvitation);
  console.ReadKey();
  console.SetCursorPos(0, kInvitationRow);
  console.FillChars(console::kColumns, ' ');
  console.SetCursorPos(0, kInvitationRow);

  if (recordRemoved) {
    console.WriteText("Efface la sauvegarde de l'installation échouée : "_k);
    console.WriteLineColored("supprimée"_k, color::kValue);
    console.WriteLine(ShortString());
  }
  InstallerExitBanner();
}

}  // namespace installer
