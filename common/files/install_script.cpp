// "install.tdx": the 87-byte record, its byte layout, and how each program writes or reads it.
#include "common/files/install_script.h"

#include "common/files/record_codec.h"

namespace files {
namespace {

using namespace record;

// The layout, one field after the other without gaps; the offsets follow from the sizes.
constexpr Field kSignatureField = First(sizeof(InstallScript::signature));
constexpr Field kVersionField = After(kSignatureField, sizeof(InstallScript::version));
constexpr TextField kFileNameField = TextAfter(kVersionField, InstallScript::kFileNameRoom);
constexpr TextField kInstallNameField = TextAfter(kFileNameField, InstallScript::kInstallNameRoom);
constexpr Field kFileSizeField = After(kInstallNameField, sizeof(InstallScript::fileSize));
constexpr Field kDiskCountField = After(kFileSizeField, sizeof(InstallScript::diskCount));

// The splitter writes and the installer reads exactly these bytes: a change here breaks every
// set of floppies already made.
static_assert(kSignatureField.offset == 0 && kVersionField.offset == 3);
static_assert(kFileNameField.length.offset == 5 && kFileNameField.chars.offset == 6);
static_assert(kInstallNameField.length.offset == 18 && kInstallNameField.chars.offset == 19);
static_assert(kFileSizeField.offset == 81 && kDiskCountField.offset == 85);
static_assert(kDiskCountField.end() == InstallScript::kSize && InstallScript::kSize == 87);

using Record = Bytes<InstallScript::kSize>;

constexpr StoredText kAnalysisAction = "l'analyse du fichier TDX"_k;

}  // namespace

std::array<std::uint8_t, InstallScript::kSize> InstallScript::Serialize() const {
  Record bytes{};
  PutBytes(bytes, kSignatureField, signature);
  PutBytes(bytes, kVersionField, version);
  PutText(bytes, kFileNameField, fileName);
  PutText(bytes, kInstallNameField, installName);
  PutNumber(bytes, kFileSizeField, static_cast<std::uint32_t>(fileSize));
  PutNumber(bytes, kDiskCountField, diskCount);
  return bytes;
}

InstallScript InstallScript::Parse(const std::array<std::uint8_t, kSize>& bytes) {
  InstallScript script;
  GetBytes(bytes, kSignatureField, script.signature);
  GetBytes(bytes, kVersionField, script.version);
  script.fileName = GetText(bytes, kFileNameField);
  script.installName = GetText(bytes, kInstallNameField);
  script.fileSize = static_cast<std::int32_t>(GetNumber(bytes, kFileSizeField));
  script.diskCount = static_cast<std::uint16_t>(GetNumber(bytes, kDiskCountField));
  return script;
}

std::uint8_t WriteInstallScript(Files& files, const InstallScript& script, ScriptCreation creation) {
  File file;
  if (creation == ScriptCreation::kNew) {
    if (std::uint8_t result = files.CreateNew(file, ScriptName()); result != 0) return result;
  } else {
    // Not checked: a failed creation leaves the file closed, and the write below stops the program.
    files.CreateForWriting(file, ScriptName());
  }
  Record bytes = script.Serialize();
  std::uint16_t done = 0;
  files.Checked(files.BlockWrite(file, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done));
  files.Close(file);
  return 0;
}

void ReadInstallScript(Files& files, InstallScript& script) {
  console::Console& con = files.console();
  con.WriteText("Lecture du script d'installation (install.tdx) ... "_k);
  if (!files.FileExists(ScriptName())) {
    // Not started from the first floppy: no report and no clean-up, and not an error.
    con.WriteLineColored("introuvable"_k, color::kError);
    files.pc().Exit(0);
  }

  File file;
  ShortString name = ScriptName();
  files.OpenExisting(file, platform::kReadOnly, name, "tdx"_k);
  if (files.FileSize(file) != static_cast<std::int32_t>(InstallScript::kSize))
    files.FatalReport(kAnalysisAction, "Taille (ou version ?) incorrecte"_k);
  Record bytes{};
  std::uint16_t done = 0;
  files.Checked(files.BlockRead(file, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done));
  files.Close(file);
  script = InstallScript::Parse(bytes);

  if (script.signature != kSignature) files.FatalReport(kAnalysisAction, "Signature incorrecte"_k);
  if (script.version != kVersion) files.FatalReport(kAnalysisAction, "Version non gérée"_k);
  if (script.fileName.empty()) files.FatalReport(kAnalysisAction, "Nom du fichier complet incorrect"_k);
  con.WriteLineColored("OK"_k, color::kDone);
}

}  // namespace files
