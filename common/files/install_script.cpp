// "install.tdx": the 87-byte record, its byte layout, and how each program writes or reads it.
#include "common/files/install_script.h"

namespace files {
namespace {

// The layout, one field after the other without gaps; the offsets follow from the sizes.
struct Field {
  std::size_t offset;
  std::size_t size;
  constexpr std::size_t end() const { return offset + size; }
};
constexpr Field kSignatureField{0, sizeof(InstallScript::signature)};
constexpr Field kVersionField{kSignatureField.end(), sizeof(InstallScript::version)};
constexpr Field kFileNameLength{kVersionField.end(), 1};
constexpr Field kFileNameChars{kFileNameLength.end(), InstallScript::kFileNameRoom};
constexpr Field kInstallNameLength{kFileNameChars.end(), 1};
constexpr Field kInstallNameChars{kInstallNameLength.end(), InstallScript::kInstallNameRoom};
constexpr Field kFileSizeField{kInstallNameChars.end(), sizeof(InstallScript::fileSize)};
constexpr Field kDiskCountField{kFileSizeField.end(), sizeof(InstallScript::diskCount)};

// The splitter writes and the installer reads exactly these bytes: a change here breaks every
// set of floppies already made.
static_assert(kSignatureField.offset == 0 && kVersionField.offset == 3);
static_assert(kFileNameLength.offset == 5 && kFileNameChars.offset == 6);
static_assert(kInstallNameLength.offset == 18 && kInstallNameChars.offset == 19);
static_assert(kFileSizeField.offset == 81 && kDiskCountField.offset == 85);
static_assert(kDiskCountField.end() == InstallScript::kSize && InstallScript::kSize == 87);

using Record = std::array<std::uint8_t, InstallScript::kSize>;

void PutText(Record& bytes, const ShortString& text, Field length, Field chars) {
  std::size_t n = std::min<std::size_t>(text.length(), chars.size);
  bytes[length.offset] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) bytes[chars.offset + i] = text[i];
}

// A hand-made length byte beyond the field's room is cut to the room.
ShortString GetText(const Record& bytes, Field length, Field chars) {
  std::size_t n = std::min<std::size_t>(bytes[length.offset], chars.size);
  return ShortString(std::string_view(reinterpret_cast<const char*>(bytes.data() + chars.offset), n));
}

void PutLittleEndian(Record& bytes, Field field, std::uint32_t value) {
  for (std::size_t i = 0; i < field.size; ++i) bytes[field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLittleEndian(const Record& bytes, Field field) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < field.size; ++i) value |= static_cast<std::uint32_t>(bytes[field.offset + i]) << (8 * i);
  return value;
}

constexpr StoredText kScriptName = "install.tdx"_k;
constexpr StoredText kAnalysisAction = "l'analyse du fichier TDX"_k;

}  // namespace

std::array<std::uint8_t, InstallScript::kSize> InstallScript::Serialize() const {
  Record bytes{};
  std::copy(signature.begin(), signature.end(), bytes.begin() + kSignatureField.offset);
  std::copy(version.begin(), version.end(), bytes.begin() + kVersionField.offset);
  PutText(bytes, fileName, kFileNameLength, kFileNameChars);
  PutText(bytes, installName, kInstallNameLength, kInstallNameChars);
  PutLittleEndian(bytes, kFileSizeField, static_cast<std::uint32_t>(fileSize));
  PutLittleEndian(bytes, kDiskCountField, diskCount);
  return bytes;
}

InstallScript InstallScript::Parse(const std::array<std::uint8_t, kSize>& bytes) {
  InstallScript script;
  std::copy_n(bytes.begin() + kSignatureField.offset, kSignatureField.size, script.signature.begin());
  std::copy_n(bytes.begin() + kVersionField.offset, kVersionField.size, script.version.begin());
  script.fileName = GetText(bytes, kFileNameLength, kFileNameChars);
  script.installName = GetText(bytes, kInstallNameLength, kInstallNameChars);
  script.fileSize = static_cast<std::int32_t>(GetLittleEndian(bytes, kFileSizeField));
  script.diskCount = static_cast<std::uint16_t>(GetLittleEndian(bytes, kDiskCountField));
  return script;
}

void WriteInstallScript(Files& files, const InstallScript& script) {
  // Not checked: a failed creation leaves the file closed, and the write below stops the program.
  File file;
  files.CreateForWriting(file, kScriptName);
  Record bytes = script.Serialize();
  std::uint16_t done = 0;
  files.Checked(files.BlockWrite(file, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done));
  files.Close(file);
}

void ReadInstallScript(Files& files, InstallScript& script) {
  console::Console& con = files.console();
  con.WriteText("Lecture du script d'installation (install.tdx) ... "_k);
  if (!files.FileExists(kScriptName)) {
    // Not started from the first floppy: no report and no clean-up, and not an error.
    con.WriteLineColored("introuvable"_k, 0x0C);
    files.pc().Exit(0);
  }

  File file;
  ShortString name = kScriptName;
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
  con.WriteLineColored("OK"_k, 0x0F);
}

}  // namespace files
