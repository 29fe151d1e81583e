#pragma once
// Files opened in 1-byte records, the French texts of I/O results, the I/O checks, the fatal
// report and the immediate stop. Every failure that a program detects ends here.
#include <cstdint>

#include "common/console/console.h"
#include "platform/dos_errors.h"
#include "platform/short_string.h"

namespace files {

namespace color = console::color;

// Where an operation was asked for, for the immediate stop's "at <file>:<line>": the source file
// and line of the call, given by the compiler where the default argument is used. Only these two
// (std::source_location also keeps the function's name and the column: some 2 KB of names and
// records in each program).
struct Where {
  const char* file;
  std::uint32_t line;
  static constexpr Where Here(const char* file = __builtin_FILE(), std::uint32_t line = __builtin_LINE()) {
    return {file, line};
  }
};

// The program's clean-up routine: a plain function and the program state it works on.
struct CleanupHook {
  void (*run)(void* program) = nullptr;
  void* program = nullptr;
  explicit operator bool() const { return run != nullptr; }
  void operator()() const { run(program); }
};

// A file variable: the caller owns it and closes it. `name` is the name it was opened or
// created under (Erase uses it, as a file variable's assigned name).
struct File {
  platform::Handle handle = platform::kNoHandle;
  ShortString name;
  bool isOpen() const { return handle != platform::kNoHandle; }
};

// The two texts an I/O check names, as types of their own so that a call with them swapped does
// not compile: what was being done ("création d'une tranche") and the file it was done to.
struct Action {
  ShortString text;
  Action(StoredText stored) : text(stored) {}  // NOLINT: the actions are stored texts
  explicit Action(const ShortString& t) : text(t) {}
};
struct FileName {
  ShortString text;
  explicit FileName(const ShortString& t) : text(t) {}
};

// The French sentence for an I/O result.
ShortString IoErrorText(std::uint8_t code);

// I/O results that the record-level reads and writes add to the DOS error numbers: fewer bytes
// than asked, as a Pascal run-time would report them.
inline constexpr std::uint8_t kReadPastEnd = 100;
inline constexpr std::uint8_t kShortWrite = 101;
// An operation on a file variable that is not open (a creation or opening that failed and was
// not checked), as a Pascal run-time reports it.
inline constexpr std::uint8_t kFileNotOpen = 103;
// DOS error numbers the programs tell apart (platform/dos_errors.h).
using platform::kAccessDenied;
using platform::kFileExists;  // a new file's name is taken

// The reason given when a path does not fit a text: it is refused, never cut.
inline constexpr StoredText kPathTooLongText = "Chemin trop long : 255 caractères au plus"_k;

class Files {
 public:
  Files(platform::Machine& pc, console::Console& console) : pc_(pc), console_(console) {}

  platform::Machine& pc() { return pc_; }
  console::Console& console() { return console_; }

  std::uint8_t lastIoResult = 0;    // of the last FileExists / FileSizeOf
  std::uint8_t fatalExitCode = 1;   // exit code of a fatal report
  CleanupHook cleanupHook;          // the program's clean-up routine, none at start

  // Opens an existing file with the DOS access mode `mode` (platform::kReadOnly, kReadWrite) of
  // this call: no opening inherits the mode of an earlier one.
  std::uint8_t OpenExisting(File& file, std::uint8_t mode, ShortString& name, const ShortString& defaultExtension);
  std::uint8_t CreateForWriting(File& file, const ShortString& name);
  // Creates a file under a name that must be free (5Bh): nothing existing is ever replaced, a
  // taken name gives kFileExists. Leaves it open for reading and writing at its start.
  std::uint8_t CreateNew(File& file, const ShortString& name);
  bool FileExists(const ShortString& name);
  bool FileExists(StoredText name);
  std::int32_t FileSizeOf(const ShortString& name);

  // The splitter's check: the action first. The installer's: the file first.
  void CheckIo(std::uint8_t ioResult, const Action& action, const FileName& fileName);
  void CheckIoInline(std::uint8_t ioResult, const FileName& fileName, const Action& action);
  [[noreturn]] void FatalReport(const ShortString& action, const ShortString& message);
  // The same for stored texts ("…"_k): the call passes pointers, and the texts are built here.
  [[noreturn]] void FatalReport(StoredText action, StoredText message);
  [[noreturn]] void FatalReport(StoredText action, const ShortString& message);
  [[noreturn]] void FatalReportWithDetail(const ShortString& action, const ShortString& message, const ShortString& detail);

  // The immediate stop: "Runtime error N at <location>." on the standard output, exit code N,
  // no clean-up.
  [[noreturn]] void ImmediateStop(std::uint8_t code, Where where = Where::Here());
  // Ends with the immediate stop when `ioResult` is not 0: for the operations a program does
  // not check itself.
  void Checked(std::uint8_t ioResult, Where where = Where::Here());

  // Block transfers that may fail softly: the I/O result, a short transfer counting as a
  // failure (kReadPastEnd / kShortWrite). `done` receives the bytes actually moved.
  std::uint8_t BlockRead(File& file, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& done);
  std::uint8_t BlockWrite(File& file, const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& done);
  // The same between the file and the copy buffer.
  std::uint8_t BlockRead(File& file, const platform::CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done);
  std::uint8_t BlockWrite(File& file, const platform::CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done);

  // Operations whose failure is an immediate stop.
  void Close(File& file, Where where = Where::Here());
  std::int32_t FileSize(File& file, Where where = Where::Here());
  std::int32_t FilePos(File& file, Where where = Where::Here());
  void Seek(File& file, std::int32_t position, Where where = Where::Here());
  // Cuts the file at its current position.
  void Truncate(File& file, Where where = Where::Here());
  // The same, returning the I/O result.
  std::uint8_t Cut(File& file);
  // Closes a file without a check: one about to be deleted, or let go of as the run ends, where a
  // close that fails changes nothing (what it still owes its medium goes with it).
  void LetGo(File& file);
  // Deletes the (closed) file under its name.
  void Erase(File& file, Where where = Where::Here());

  // Commits the data written to the file to its medium (68h). Returns the I/O result.
  std::uint8_t Commit(File& file);
  // The file's date, time and host identity (5700h). Returns the I/O result.
  std::uint8_t Stamp(File& file, platform::FileStamp& stamp);
  // Renames a closed file (56h); the new name must be free. Returns the I/O result.
  std::uint8_t Rename(const ShortString& from, const ShortString& to);

  // Current drive and directory as DOS reports it with its drive: "C:\TRAVAIL", "C:\". A directory
  // whose path passes 255 characters ends the program with a fatal report: a cut path would name
  // another directory.
  ShortString CurrentDirectory();
  // Makes a path the current directory; "X:" alone selects drive X with its own directory;
  // a path with a drive selects that drive first. Returns the I/O result.
  std::uint8_t ChangeDirectory(const ShortString& path);
  std::uint8_t MakeDirectory(const ShortString& path);

 private:
  platform::Machine& pc_;
  console::Console& console_;
};

}  // namespace files
