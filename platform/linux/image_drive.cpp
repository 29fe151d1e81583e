/*
 * Carries out the DOS file services on a drive held as a FAT12 volume, turning small integers into
 * open files of that volume. Calls on a path get the volume from Mounted, then have Full make the
 * path start at the root. Calls on an open file look it up with Find and, when they need the
 * medium, ask Ready whether its floppy is the one in the drive. Each open file shares ownership of
 * its volume, so a floppy that was taken out stays known while a file is open on it.
 */
#include "platform/linux/image_drive.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/linux/dos_errors.h"
#include "platform/linux/dos_path.h"
#include "platform/linux/linux_dos.h"

namespace platform {

ImageDrive::ImageDrive(std::string hostPath) : fixedPath_(std::move(hostPath)) {}
ImageDrive::ImageDrive(const FloppyBox* box) : box_(box) {}
ImageDrive::~ImageDrive() {
  for (File& f : files_) {
    if (f.volume != nullptr) f.volume->Close(f.id);
  }
}

// Asked again at each mount, since the box may have changed floppies. The box is not owned and
// must outlive the drive.
std::string ImageDrive::HostPath() const { return box_ != nullptr ? box_->CurrentImage() : fixedPath_; }

// Mounts a throwaway volume and leaves volume_ alone, so the first service mounts for itself.
std::string ImageDrive::Refusal() {
  std::unique_ptr<fat12::Medium> medium;
  int e = fat12::OpenMedium(HostPath(), medium);
  if (e == ENOENT || e == ENOMEDIUM || e == ENXIO) return {};  // no floppy in the drive yet
  if (e != 0) return std::string("impossible de l'ouvrir (") + std::strerror(e) + ")";
  std::unique_ptr<fat12::Volume> volume;
  std::string why;
  if (fat12::Volume::Mount(std::move(medium), volume, &why) != 0) {
    return "ce n'est pas une disquette FAT12 (" + why + ")";
  }
  return {};
}

// Ready compares volumes by pointer, so a floppy that comes back must yield the same object, not a
// fresh mount of the same image. On an error `volume` is null and volume_ too, so the next call
// tries again.
std::uint8_t ImageDrive::Mounted(std::shared_ptr<fat12::Volume>& volume) {
  volume.reset();
  std::string path = HostPath();
  if (volume_ != nullptr && path == mountedPath_ && !recheck_) {
    volume = volume_;
    return 0;
  }
  recheck_ = false;
  // The floppy in the drive may be the one already known, or one that an open file was left
  // on and that came back unchanged: it is taken up again as it was.
  std::shared_ptr<fat12::Volume> known;
  if (volume_ != nullptr && path == mountedPath_ && volume_->SameAsMedium()) known = volume_;
  // With a file open on disk001.img, a swap to disk002.img and back finds the first volume here,
  // and the file works again.
  for (File& f : files_) {
    if (known == nullptr && f.volume != nullptr && f.path == path && f.volume->SameAsMedium()) known = f.volume;
  }
  // Compared before the reset below. A null `known` counts as another floppy, so the current
  // directory is back at the root even if the mount then fails.
  if (known != volume_) current_.clear();  // DOS starts another floppy at its root
  volume_.reset();
  if (known == nullptr) {
    std::unique_ptr<fat12::Medium> medium;
    if (int e = fat12::OpenMedium(path, medium); e != 0) {
      return e == ENOENT ? kDriveNotReady : DosErrorFromErrno(e, Medium::kRead);
    }
    std::unique_ptr<fat12::Volume> fresh;
    if (std::uint8_t e = fat12::Volume::Mount(std::move(medium), fresh); e != 0) return e;
    known = std::move(fresh);
  }
  volume_ = known;
  mountedPath_ = path;
  volume = volume_;
  return 0;
}

// Going up stops at the root. With JEUX\UN current, a relative path with up = 1 and the name DEUX
// gives JEUX\DEUX; with up = 5 it gives DEUX.
fat12::Volume::Path ImageDrive::Full(const DosPath& path) const {
  fat12::Volume::Path names;
  if (!path.absolute) names = current_;
  for (std::size_t i = 0; i < path.up && !names.empty(); ++i) names.pop_back();
  names.insert(names.end(), path.names.begin(), path.names.end());
  return names;
}

// The file number is an index into files_, and a slot without a volume is free. The pointer holds
// only until files_ grows.
ImageDrive::File* ImageDrive::Find(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size() || files_[file].volume == nullptr) return nullptr;
  return &files_[file];
}

std::uint8_t ImageDrive::Ready(File& file) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  return volume == file.volume ? 0 : kDriveNotReady;
}

std::uint8_t ImageDrive::Open(const DosPath& path, bool write, int& file) {
  file = -1;
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  int id = -1;
  // Full runs after Mounted, which may clear current_; the other order would look for a relative
  // path in the previous floppy's directory.
  if (std::uint8_t e = volume->Open(Full(path), write, id); e != 0) return e;
  File opened{volume, mountedPath_, id, 0, write};
  // The first free slot is reused: with 0, 1 and 2 open, closing 1 makes the next file number 1.
  auto free = std::find_if(files_.begin(), files_.end(), [](const File& f) { return f.volume == nullptr; });
  if (free == files_.end()) free = files_.insert(files_.end(), File{});
  *free = opened;
  file = static_cast<int>(free - files_.begin());
  return 0;
}

std::uint8_t ImageDrive::Create(const DosPath& path, bool exclusive, int& file) {
  file = -1;
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  int id = -1;
  if (std::uint8_t e = volume->Create(Full(path), exclusive, id); e != 0) return e;
  auto free = std::find_if(files_.begin(), files_.end(), [](const File& f) { return f.volume == nullptr; });
  if (free == files_.end()) free = files_.insert(files_.end(), File{});
  *free = File{volume, mountedPath_, id, 0, true};
  file = static_cast<int>(free - files_.begin());
  return 0;
}

std::uint8_t ImageDrive::Close(int file) {
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  std::uint8_t e = Ready(*f);
  // The handle goes in any case; what the volume still holds for it goes out when it can.
  std::uint8_t closed = f->volume->Close(f->id);
  // Frees the slot, and destroys the volume if nothing else holds it.
  f->volume.reset();
  return e != 0 ? e : closed;
}

std::uint8_t ImageDrive::Commit(int file) {
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  // Flushes the whole volume, not this file alone.
  return f->volume->Flush();
}

std::uint8_t ImageDrive::Read(int file, void* buffer, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  std::uint32_t moved = 0;
  std::uint8_t e = f->volume->Read(f->id, f->position, buffer, count, moved);
  // The pointer advances by what was moved even when an error is returned with it.
  f->position += moved;
  done = static_cast<std::uint16_t>(moved);
  return e;
}

std::uint8_t ImageDrive::Write(int file, const void* buffer, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  // Checked before the medium, so a file opened for reading is refused even while its floppy is
  // out.
  if (!f->write) return kAccessDenied;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  if (count == 0) return f->volume->Truncate(f->id, f->position);  // 40h with CX=0
  std::uint32_t moved = 0;
  std::uint8_t e = f->volume->Write(f->id, f->position, buffer, count, moved);
  f->position += moved;
  done = static_cast<std::uint16_t>(moved);
  return e;
}

// The file pointer is DOS's, in memory: it moves while the floppy is out.
std::uint8_t ImageDrive::Seek(int file, std::int32_t position) {
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  // The end of the file is not checked here: any position from 0 to INT32_MAX is accepted.
  if (position < 0) return kSeekError;
  f->position = static_cast<std::uint32_t>(position);
  return 0;
}

std::uint8_t ImageDrive::Position(int file, std::int32_t& position) {
  position = 0;
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  // Transfers can carry the unsigned pointer past INT32_MAX, hence the cap.
  position = static_cast<std::int32_t>(std::min<std::uint32_t>(f->position, INT32_MAX));
  return 0;
}

std::uint8_t ImageDrive::Size(int file, std::int64_t& size) {
  size = 0;
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  std::uint32_t bytes = 0;
  std::uint8_t e = f->volume->Size(f->id, bytes);
  size = bytes;
  return e;
}

std::uint8_t ImageDrive::Stamp(int file, FileStamp& stamp) {
  stamp = FileStamp{};
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  std::uint32_t size = 0;
  if (std::uint8_t e = f->volume->Stamp(f->id, stamp.date, stamp.time, stamp.host[1]); e != 0) return e;
  f->volume->Size(f->id, size);
  // The serial number sets apart files of equal date and size on different floppies.
  stamp.host[0] = f->volume->serial();
  stamp.host[2] = size;
  return 0;
}

std::uint8_t ImageDrive::Delete(const DosPath& path) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  return volume->Delete(Full(path));
}

std::uint8_t ImageDrive::Rename(const DosPath& from, const DosPath& to) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  return volume->Rename(Full(from), Full(to));
}

std::uint8_t ImageDrive::MakeDirectory(const DosPath& path) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  return volume->MakeDirectory(Full(path));
}

std::uint8_t ImageDrive::ChangeDirectory(const DosPath& path) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  fat12::Volume::Path stored;
  if (std::uint8_t e = volume->FindDirectory(Full(path), stored); e != 0) return e;
  // Changed only once the directory is found, so a failed call keeps the old one.
  current_ = std::move(stored);
  return 0;
}

// Does not look at the medium: after a swap it gives the old directory until another service
// mounts the new floppy. The root gives "A:\" and deeper folders have no final backslash.
std::string ImageDrive::CurrentDirectory() const {
  std::string out = "A:\\";
  for (std::size_t i = 0; i < current_.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += current_[i];
  }
  return out;
}

std::int32_t ImageDrive::FreeSpace() {
  std::shared_ptr<fat12::Volume> volume;
  // Any mount error becomes -1, which a full floppy, giving 0, cannot be confused with.
  if (Mounted(volume) != 0) return -1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(volume->FreeBytes(), INT32_MAX));
}

}  // namespace platform
