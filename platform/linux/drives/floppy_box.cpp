// The floppy box: a folder of floppies disk001, disk002, ... and a small file "in-drive" that
// names the one in the drive, so that it stays there between runs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/drives/linux_dos.h"
#include "platform/linux/drives/drive_table.h"
#include "platform/linux/drives/error_text.h"
#include "platform/linux/drives/image_drive.h"
#include "platform/linux/drives/host_file.h"

namespace platform {
namespace {

constexpr const char* kStateFile = "in-drive";

// The state file holds two slots of 8 bytes: the number of the swap that wrote it (32 bits), the
// floppy (16 bits) and a check of the two (16 bits), little-endian. A swap writes the slot the
// previous one did not, in place: a write cut short (a kill, a full disk) spoils only that slot,
// and the other one still names the floppy that was in the drive before. Replacing the file by a
// rename instead would make some file systems force the data out at every floppy.
constexpr std::size_t kSlotBytes = 8;
using Slot = std::uint8_t[kSlotBytes];

std::uint32_t CheckOf(std::uint32_t sequence, std::uint32_t floppy) {
  return (sequence ^ sequence >> 16 ^ floppy ^ 0xA5C3u) & 0xFFFFu;
}

std::uint32_t Get(const std::uint8_t* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

void MakeSlot(Slot& slot, std::uint32_t floppy, std::uint32_t sequence) {
  const std::uint32_t check = CheckOf(sequence, floppy);
  for (int i = 0; i < 4; ++i) slot[i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  slot[4] = static_cast<std::uint8_t>(floppy);
  slot[5] = static_cast<std::uint8_t>(floppy >> 8);
  slot[6] = static_cast<std::uint8_t>(check);
  slot[7] = static_cast<std::uint8_t>(check >> 8);
}

struct Saved {
  int floppy = 0;  // 0: no slot is whole
  std::uint32_t sequence = 0;
};

// The floppy of the latest whole slot; a file that starts with the line "disk002" (as older
// boxes keep it) names its floppy too. 0 when nothing in it makes sense.
Saved ReadState(const std::string& path) {
  int fd = -1;
  if (host::OpenRegular(path, O_RDONLY | O_NOFOLLOW, 0, fd) != 0) return {};
  std::uint8_t bytes[2 * kSlotBytes] = {};
  host::Transfer t = host::ReadAll(fd, bytes, sizeof bytes);
  host::Close(fd);
  Saved best;
  for (std::size_t at = 0; at + kSlotBytes <= t.bytes; at += kSlotBytes) {
    const std::uint32_t sequence = Get(bytes + at, 4), floppy = Get(bytes + at + 4, 2);
    if (floppy < 1 || floppy > kMaxFloppies || Get(bytes + at + 6, 2) != CheckOf(sequence, floppy)) continue;
    if (best.floppy == 0 || sequence - best.sequence < 0x80000000u) best = {static_cast<int>(floppy), sequence};
  }
  if (best.floppy > 0 || t.bytes < 8 || bytes[7] != '\n') return best;
  return {FloppyNumber(std::string_view(reinterpret_cast<const char*>(bytes), 7)), 0};
}

}  // namespace

FloppyBox::FloppyBox(std::string hostDirectory, bool imagesWhenNew)
    : directory_(std::move(hostDirectory)), images_(imagesWhenNew) {}

int FloppyBox::MakeCurrent() const {
  if (!images_) return host::MakeDirectories(CurrentFolder());
  if (host::Exists(CurrentImage())) return 0;
  std::string error;
  const Fat12Support* fat12 = LoadFat12Support(error);
  return fat12 == nullptr ? ENOENT : fat12->createBlank(CurrentImage());
}

std::string FloppyBox::CurrentImage() const { return CurrentFolder() + ".img"; }

bool FloppyBox::Open(std::string& error, int inDrive) {
  if (int e = host::MakeDirectories(directory_); e != 0) {
    error = "impossible de créer la boîte à disquettes « " + directory_ + " » (" + host::ErrorText(e) + ")";
    return false;
  }
  const Saved state = ReadState(host::Join(directory_, kStateFile));
  const int saved = state.floppy;
  sequence_ = state.sequence;
  current_ = inDrive > 0 ? inDrive : saved > 0 ? saved : 1;
  // A box keeps the kind it was made with.
  if (host::Exists(host::Join(directory_, "disk001.img"))) images_ = true;
  else if (host::Exists(host::Join(directory_, "disk001"))) images_ = false;
  if (int e = MakeCurrent(); e != 0) {
    error = "impossible de créer la disquette « " + (images_ ? CurrentImage() : CurrentFolder()) + " » (" + host::ErrorText(e) + ")";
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
  MakeCurrent();
  Save();
}

std::string FloppyBox::CurrentFolder() const { return host::Join(directory_, FloppyFolderName(current_)); }

std::string FloppyBox::Label() const { return "A: " + FloppyFolderName(current_) + (images_ ? ".img" : ""); }

void FloppyBox::Save() {
  const std::string path = host::Join(directory_, kStateFile);
  // The state is this program's from its start on: the swap number goes on from the one read then.
  const std::uint32_t sequence = ++sequence_;
  int fd = -1;
  // Never through a link: a state file that is one is neither read nor written, and the box
  // then keeps no floppy between runs.
  // (O_NONBLOCK kept: a write of a few bytes at an offset has no use for it cleared.)
  if (host::OpenRegular(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666, fd) != 0) return;
  Slot slot;
  MakeSlot(slot, static_cast<std::uint32_t>(current_), sequence);
  while (::pwrite(fd, slot, sizeof slot, static_cast<off_t>(sequence % 2 * kSlotBytes)) < 0 && errno == EINTR) {
  }
  host::Close(fd);
}

}  // namespace platform
