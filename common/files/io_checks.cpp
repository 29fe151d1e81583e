// Opening, creating and probing files, block transfers and the directory services, all over the
// machine's DOS. Soft failures come back as I/O results; the rest end in the immediate stop.
#include "common/files/files.h"
#include "common/files/paths.h"

namespace files {

std::uint8_t Files::OpenExisting(File& file, std::uint8_t mode, ShortString& name, const ShortString& defaultExtension) {
  AddDefaultExtension(name, defaultExtension);
  // Opening a file variable that is still open closes it first, so no handle is lost.
  if (file.isOpen()) pc_.dos().Close(file.handle);
  file.handle = platform::kNoHandle;
  file.name = name;
  platform::Handle handle = platform::kNoHandle;
  std::uint8_t result = pc_.dos().Open(name.view(), mode, handle);
  if (result == 0) file.handle = handle;
  return result;
}

std::uint8_t Files::CreateForWriting(File& file, const ShortString& name) {
  if (file.isOpen()) pc_.dos().Close(file.handle);
  file.handle = platform::kNoHandle;
  file.name = name;
  platform::Handle created = platform::kNoHandle;
  std::uint8_t result = pc_.dos().Create(name.view(), created);
  if (result != 0) return result;
  // The file is opened again in read-write mode, as any existing file would be; the handle of
  // the creation goes with the reopening.
  pc_.dos().Close(created);
  platform::Handle handle = platform::kNoHandle;
  result = pc_.dos().Open(name.view(), platform::kReadWrite, handle);
  if (result == 0) file.handle = handle;
  return result;
}

std::uint8_t Files::CreateNew(File& file, const ShortString& name) {
  if (file.isOpen()) pc_.dos().Close(file.handle);
  file.handle = platform::kNoHandle;
  file.name = name;
  platform::Handle handle = platform::kNoHandle;
  std::uint8_t result = pc_.dos().CreateNew(name.view(), handle);
  if (result == 0) file.handle = handle;
  return result;
}

// The probes open read-only: a file on a write-protected floppy, or one the user may only read,
// is there all the same.
bool Files::FileExists(const ShortString& name) {
  platform::Handle handle = platform::kNoHandle;
  lastIoResult = pc_.dos().Open(name.view(), platform::kReadOnly, handle);
  if (lastIoResult == 0) Checked(pc_.dos().Close(handle));
  return lastIoResult == 0;
}

bool Files::FileExists(StoredText name) { return FileExists(ShortString(name)); }

std::int32_t Files::FileSizeOf(const ShortString& name) {
  platform::Handle handle = platform::kNoHandle;
  lastIoResult = pc_.dos().Open(name.view(), platform::kReadOnly, handle);
  if (lastIoResult != 0) return -static_cast<std::int32_t>(lastIoResult);
  std::int32_t size = 0;
  Checked(pc_.dos().Size(handle, size));
  Checked(pc_.dos().Close(handle));
  return size;
}

std::uint8_t Files::BlockRead(File& file, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  if (!file.isOpen()) return kFileNotOpen;
  std::uint8_t result = pc_.dos().Read(file.handle, buffer, count, done);
  if (result != 0) return result;
  return done < count ? kReadPastEnd : 0;
}

std::uint8_t Files::BlockWrite(File& file, const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  if (!file.isOpen()) return kFileNotOpen;
  std::uint8_t result = pc_.dos().Write(file.handle, buffer, count, done);
  if (result != 0) return result;
  return done < count ? kShortWrite : 0;
}

std::uint8_t Files::BlockRead(File& file, const platform::CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  if (!file.isOpen()) return kFileNotOpen;
  std::uint8_t result = pc_.dos().Read(file.handle, buffer, count, done);
  if (result != 0) return result;
  return done < count ? kReadPastEnd : 0;
}

std::uint8_t Files::BlockWrite(File& file, const platform::CopyBuffer& buffer, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  if (!file.isOpen()) return kFileNotOpen;
  std::uint8_t result = pc_.dos().Write(file.handle, buffer, count, done);
  if (result != 0) return result;
  return done < count ? kShortWrite : 0;
}

void Files::Close(File& file, Where where) {
  if (!file.isOpen()) ImmediateStop(kFileNotOpen, where);
  std::uint8_t result = pc_.dos().Close(file.handle);
  file.handle = platform::kNoHandle;
  Checked(result, where);
}

std::int32_t Files::FileSize(File& file, Where where) {
  if (!file.isOpen()) ImmediateStop(kFileNotOpen, where);
  std::int32_t size = 0;
  Checked(pc_.dos().Size(file.handle, size), where);
  return size;
}

std::int32_t Files::FilePos(File& file, Where where) {
  if (!file.isOpen()) ImmediateStop(kFileNotOpen, where);
  std::int32_t position = 0;
  Checked(pc_.dos().Position(file.handle, position), where);
  return position;
}

void Files::Seek(File& file, std::int32_t position, Where where) {
  if (!file.isOpen()) ImmediateStop(kFileNotOpen, where);
  Checked(pc_.dos().Seek(file.handle, position), where);
}

void Files::Truncate(File& file, Where where) {
  if (!file.isOpen()) ImmediateStop(kFileNotOpen, where);
  Checked(Cut(file), where);
}

std::uint8_t Files::Cut(File& file) {
  if (!file.isOpen()) return kFileNotOpen;
  // DOS cuts a file at its position when it is asked to write 0 bytes there.
  std::uint8_t none = 0;
  std::uint16_t done = 0;
  return pc_.dos().Write(file.handle, &none, 0, done);
}

void Files::LetGo(File& file) {
  if (file.isOpen()) pc_.dos().Close(file.handle);
  file.handle = platform::kNoHandle;
}

void Files::Erase(File& file, Where where) {
  Checked(pc_.dos().Delete(file.name.view()), where);
}

std::uint8_t Files::Commit(File& file) {
  if (!file.isOpen()) return kFileNotOpen;
  return pc_.dos().Commit(file.handle);
}

std::uint8_t Files::Stamp(File& file, platform::FileStamp& stamp) {
  if (!file.isOpen()) return kFileNotOpen;
  return pc_.dos().Stamp(file.handle, stamp);
}

std::uint8_t Files::Rename(const ShortString& from, const ShortString& to) {
  return pc_.dos().Rename(from.view(), to.view());
}

ShortString Files::CurrentDirectory() {
  ShortString directory;
  const std::uint8_t result = pc_.dos().CurrentDirectory(0, directory);
  if (result == platform::kDirectoryTooLong) FatalReport("lecture du répertoire courant"_k, kPathTooLongText);
  if (result != 0) {
    // The current drive always exists; should DOS still refuse, its root is the answer.
    directory = ShortString();
    directory.Append(static_cast<std::uint8_t>(pc_.dos().CurrentDrive())).Append(":\\");
  }
  return directory;
}

std::uint8_t Files::ChangeDirectory(const ShortString& path) {
  if (path.length() >= 2 && path[1] == ':') {
    std::uint8_t letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<std::uint8_t>(letter & 0xDF);
    std::uint8_t result = pc_.dos().SelectDrive(static_cast<char>(letter));
    if (result != 0) return result;
    // "X:" alone names the drive with the directory it already has there.
    if (path.length() == 2) return 0;
  }
  return pc_.dos().ChangeDirectory(path.view());
}

std::uint8_t Files::MakeDirectory(const ShortString& path) { return pc_.dos().MakeDirectory(path.view()); }

}  // namespace files
