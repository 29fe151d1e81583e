// The floppy box: a folder of floppies disk001, disk002, ... and a small file "in-drive" that
// names the one in the drive, so that it stays there between runs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/crc32c.h"
#include "platform/linux/linux_dos.h"
#include "platform/linux/drive_table.h"
#include "platform/linux/host_file.h"

namespace platform {
namespace {

constexpr const char* kStateFile = "in-drive";

// The state file holds two slots, each one line "disk002 0000001a 1f2e3d4c": the floppy, the
// number of the swap that wrote it, and a CRC-32C of the two. A swap writes the slot the previous
// one did not, in place: a write cut short (a kill, a full disk) spoils only that slot, and the
// other one still names the floppy that was in the drive before. Replacing the file by a rename
// instead would make some file systems force the data out at every floppy.
constexpr std::size_t kSlotBytes = 26;
constexpr std::size_t kSequenceAt = 8, kCheckAt = 17;

std::string Hex(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string Slot(int floppy, std::uint32_t sequence) {
  std::string slot = FloppyFolderName(floppy) + " " + Hex(sequence);
  slot += " " + Hex(Crc32cPlain(0, slot.data(), slot.size())) + "\n";
  return slot;
}

struct Saved {
  int floppy = 0;  // 0: no slot is whole
  std::uint32_t sequence = 0;
};

// A whole slot: its line in the form above, its check right.
Saved ParseSlot(std::string_view slot) {
  if (slot.size() != kSlotBytes || slot[kSlotBytes - 1] != '\n' || slot[kSequenceAt - 1] != ' ' || slot[kCheckAt - 1] != ' ')
    return {};
  const std::string_view head = slot.substr(0, kCheckAt - 1);
  if (Hex(Crc32cPlain(0, head.data(), head.size())) != slot.substr(kCheckAt, 8)) return {};
  std::uint32_t sequence = 0;
  if (std::sscanf(std::string(slot.substr(kSequenceAt, 8)).c_str(), "%8x", &sequence) != 1) return {};
  const int floppy = FloppyNumber(slot.substr(0, kSequenceAt - 1));
  if (floppy <= 0) return {};
  return {floppy, sequence};
}

// The floppy of the latest whole slot; a file of one line "disk002" (as older boxes keep it) names
// its floppy too. 0 when nothing in it makes sense.
Saved ReadState(const std::string& path) {
  int fd = -1;
  if (host::OpenRegular(path, O_RDONLY, 0, fd) != 0) return {};
  char text[2 * kSlotBytes + 1] = {};
  host::Transfer t = host::ReadAll(fd, text, sizeof text - 1);
  host::Close(fd);
  const std::string_view all(text, t.bytes);
  Saved best;
  for (std::size_t at = 0; at + kSlotBytes <= all.size(); at += kSlotBytes) {
    Saved slot = ParseSlot(all.substr(at, kSlotBytes));
    if (slot.floppy > 0 && (best.floppy == 0 || slot.sequence - best.sequence < 0x80000000u)) best = slot;
  }
  if (best.floppy > 0) return best;
  std::string_view line = all;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return {FloppyNumber(line), 0};
}

}  // namespace

FloppyBox::FloppyBox(std::string hostDirectory) : directory_(std::move(hostDirectory)) {}

bool FloppyBox::Open(std::string& error) {
  if (int e = host::MakeDirectories(directory_); e != 0) {
    error = "impossible de créer la boîte à disquettes « " + directory_ + " » (" + std::strerror(e) + ")";
    return false;
  }
  int saved = ReadState(host::Join(directory_, kStateFile)).floppy;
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
  const std::string path = host::Join(directory_, kStateFile);
  const Saved before = ReadState(path);
  const std::uint32_t sequence = before.sequence + 1;
  int fd = -1;
  if (host::OpenRegular(path, O_WRONLY | O_CREAT, 0666, fd) != 0) return;
  const std::string slot = Slot(current_, sequence);
  const auto at = static_cast<off_t>(sequence % 2 * kSlotBytes);
  ssize_t n = 0;
  do {
    n = ::pwrite(fd, slot.data(), slot.size(), at);
  } while (n < 0 && errno == EINTR);
  host::Close(fd);
}

}  // namespace platform
