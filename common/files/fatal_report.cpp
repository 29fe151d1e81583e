// The two I/O checks, the fatal report that ends a program after a detected failure, and the
// immediate stop for the failures that the programs do not check.

#include "common/files/files.h"

namespace files {
namespace {

// Every line of the report fits the 80 columns with these cuts.
constexpr std::size_t kActionRoom = 63;
constexpr std::size_t kMessageRoom = 76;
constexpr std::size_t kDetailRoom = 78;
constexpr std::size_t kFileNameRoom = 68;

// "C:\\src\\common\\files\\install_script.cpp" or a Unix path: only the base name is worth showing.
std::string_view BaseName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  // Cut without substr, whose check of its position would want an exception of the library.
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path;
}

}  // namespace

void Files::CheckIo(std::uint8_t ioResult, const Action& action, const FileName& fileName) {
  if (ioResult == 0) return;
  fatalExitCode = ioResult;
  ShortString detail = "fichier:'"_k;
  detail += fileName.text.Left(kFileNameRoom);
  detail += '\'';
  FatalReportWithDetail(action.text.Left(kActionRoom), IoErrorText(ioResult), detail);
}

void Files::CheckIoInline(std::uint8_t ioResult, const FileName& fileName, const Action& action) {
  if (ioResult == 0) return;
  // The installer cleans up before drawing; the report runs the same hook again afterwards, and
  // the hook releases each thing only once.
  if (auto hook = cleanupHook) hook();
  ShortString heading = action.text;
  heading += " (fichier '"_k;
  heading += fileName.text;
  heading += "')"_k;
  FatalReport(heading, IoErrorText(ioResult));
}

namespace {

void DrawReportHeading(console::Console& con, const ShortString& action, const ShortString& message) {
  con.SetTextMode();
  con.CurrentColor = color::kError;
  con.WriteText("Erreur lors de "_k);
  con.WriteText(action.Left(kActionRoom));
  con.WriteLine(" :"_k);
  con.WriteColored("└> "_k, color::kEmphasis);
  con.CurrentColor = color::kNormal;
  con.WriteText(message.Left(kMessageRoom));
  con.WriteLine("."_k);
}

}  // namespace

void Files::FatalReport(const ShortString& action, const ShortString& message) {
  DrawReportHeading(console_, action, message);
  // The clean-up runs with the report already on the screen.
  if (auto hook = cleanupHook) hook();
  console_.NewLine();
  pc_.Exit(fatalExitCode);
}

void Files::FatalReport(StoredText action, StoredText message) { FatalReport(ShortString(action), ShortString(message)); }

void Files::FatalReport(StoredText action, const ShortString& message) { FatalReport(ShortString(action), message); }

void Files::FatalReportWithDetail(const ShortString& action, const ShortString& message, const ShortString& detail) {
  DrawReportHeading(console_, action, message);
  console_.CurrentColor = color::kDetail;
  console_.WriteText("("_k);
  console_.WriteText(detail.Left(kDetailRoom));
  console_.WriteLine(")"_k);
  console_.CurrentColor = color::kNormal;
  if (auto hook = cleanupHook) hook();
  console_.NewLine();
  pc_.Exit(fatalExitCode);
}

void Files::ImmediateStop(std::uint8_t code, Where where) {
  // The location is the source file's base name and line of the operation that failed.
  ShortString line("Runtime error ");
  line += ShortString::Number(code);
  line.Append(" at ").Append(BaseName(where.file)).Append(":");
  line += ShortString::Number(static_cast<std::int32_t>(where.line));
  line.Append(".\r\n");
  pc_.WriteStandardOutput(line.view());
  pc_.Exit(code);
}

void Files::Checked(std::uint8_t ioResult, Where where) {
  if (ioResult != 0) ImmediateStop(ioResult, where);
}

}  // namespace files
