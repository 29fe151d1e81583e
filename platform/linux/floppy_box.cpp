// The floppy box: a folder of floppies disk001, disk002, ... and a small file "in-drive" that
// names the one in the drive, so that it stays there between runs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/linux_dos.h"
#include "platform/linux/drive_table.h"
#include "platform/linux/host_file.h"

namespace platform {
namespace {

constexpr const char* kStateFile = "in-drive";

// The floppy named in the state file, or 0 when the file is missing or holds something else.
int ReadState(const std::string& path) {
  int fd = -1;
  if (host::OpenRegular(path, O_RDONLY, 0, fd) != 0) return 0;
  char text[32] = {};
  host::Transfer t = host::ReadAll(fd, text, sizeof text - 1);
  host::Close(fd);
  std::string_view line(text, t.bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return FloppyNumber(line);
}

}  // namespace

FloppyBox::FloppyBox(std::string hostDirectory) : directory_(std::move(hostDirectory)) {}

bool FloppyBox::Open(std::string& error) {
  if (int e = host::MakeDirectories(directory_); e != 0) {
    error = "impossible de créer la boîte à disquettes « " + directory_ + " » (" + std::strerror(e) + ")";
    return false;
  }
  int saved = ReadState(host::Join(directory_, kStateFile));
  current_ = saved > 0 ? saved : 1;
  if (int e = host::MakeDirectories(CurrentFolder()); e != 0) {
    error = "impossible de créer la disquette « " + CurrentFolder() + " » (" + std::strerror(e) + ")";
    return false;
  }
  if (saved != current_) Save();
  return true;
}

void FloppyBox::InsertNext() {
  if (current_ < kMaxFloppies) Insert(current_ + 1);
}

void FloppyBox::InsertPrevious() {
  if (current_ > 1) Insert(current_ - 1);
}

void FloppyBox::Insert(int number) {
  if (number < 1 || number > kMaxFloppies) return;
  current_ = number;
  // A floppy that cannot be made leaves the drive empty: the file services then report the
  // drive as not ready.
  host::MakeDirectories(CurrentFolder());
  Save();
}

std::string FloppyBox::CurrentFolder() const { return host::Join(directory_, FloppyFolderName(current_)); }

std::string FloppyBox::Label() const { return "A: " + FloppyFolderName(current_); }

void FloppyBox::Save() const {
  // Written aside and renamed, so that a run cut short never leaves half a state file.
  std::string path = host::Join(directory_, kStateFile);
  std::string temporary = path + ".new";
  int fd = -1;
  if (host::OpenRegular(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0666, fd) != 0) return;
  std::string line = FloppyFolderName(current_) + "\n";
  host::Transfer t = host::WriteAll(fd, line.data(), line.size());
  bool written = t.error == 0;
  if (host::Close(fd) != 0) written = false;
  if (written) {
    ::rename(temporary.c_str(), path.c_str());
  } else {
    ::unlink(temporary.c_str());
  }
}

}  // namespace platform
