// Drive A: over a FAT12 volume (see platform/linux/image_drive.h), and the module's entry.
#include "platform/linux/drives/image_drive.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/linux/drives/dos_errors.h"
#include "platform/linux/drives/dos_path.h"
#include "platform/linux/drives/error_text.h"
#include "platform/linux/drives/fat12/volume.h"

namespace platform {
namespace {

class VolumeDrive final : public ImageDrive {
 public:
  VolumeDrive(std::string hostPath, const int* floppy) : path_(std::move(hostPath)), floppy_(floppy) {}
  ~VolumeDrive() override;

  std::string Refusal(const char* variable) override;
  void Invalidate(Reason) override { recheck_ = true; }
  std::string HostPath() const override {
    if (floppy_ == nullptr) return path_;
    char name[32];
    std::snprintf(name, sizeof name, "/disk%03d.img", *floppy_);
    return path_ + name;
  }

  bool Owns(std::string_view path, char currentDrive) const override;
  std::uint8_t Open(std::string_view path, bool write, Handle& file) override;
  std::uint8_t Create(std::string_view path, bool exclusive, Handle& file) override;
  std::uint8_t Close(Handle file) override;
  std::uint8_t Commit(Handle file) override;
  std::uint8_t Read(Handle file, void* buffer, std::uint16_t count, std::uint16_t& done) override;
  std::uint8_t Write(Handle file, const void* buffer, std::uint16_t count, std::uint16_t& done) override;
  std::uint8_t Seek(Handle file, std::int32_t position) override;
  std::uint8_t Position(Handle file, std::int32_t& position) override;
  std::uint8_t Size(Handle file, std::int64_t& size) override;
  std::uint8_t Stamp(Handle file, FileStamp& stamp) override;
  std::uint8_t Delete(std::string_view path) override;
  std::uint8_t Rename(std::string_view from, std::string_view to, char currentDrive) override;
  std::uint8_t MakeDirectory(std::string_view path) override;
  std::uint8_t ChangeDirectory(std::string_view path) override;
  std::string CurrentDirectory() const override;
  std::int32_t FreeSpace() override;

 private:
  struct File {
    std::shared_ptr<fat12::Volume> volume;  // null: a free number
    std::string path;                       // the image or device it lies on
    int id = -1;
    std::uint32_t position = 0;
    bool write = false;
  };

  // The volume of the medium in the drive, mounted or checked again as needed.
  std::uint8_t Mounted(std::shared_ptr<fat12::Volume>& volume);
  // The names from the volume's root of a path that Owns().
  fat12::Volume::Path Full(std::string_view path) const;
  File* Find(Handle file);
  // 0 when the file's floppy is (still, or again) the one in the drive.
  std::uint8_t Ready(File& file);
  int AddFile(File file);

  std::string path_;           // the image or device, or the box's folder
  const int* floppy_ = nullptr;  // the box's floppy in the drive
  std::shared_ptr<fat12::Volume> volume_;
  std::string mountedPath_;
  bool recheck_ = false;
  fat12::Volume::Path current_;  // A:'s current directory
  std::vector<File> files_;
  // What the floppies used showed that the programs do not look at (lost clusters), one French
  // line each, for the standard error once the run is over; and the images they are about.
  std::vector<std::string> notices_;
  std::vector<std::string> noticed_;
};


VolumeDrive::~VolumeDrive() {
  for (File& f : files_) {
    if (f.volume != nullptr) f.volume->Close(f.id);
  }
  fat12::DropImageAhead();
  // The drive goes with the machine, once the final screen is shown: the notices come under it.
  for (const std::string& notice : notices_) {
    const std::string line = std::string(program_invocation_short_name) + ": " + notice + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }
}

std::string VolumeDrive::Refusal(const char* variable) {
  std::string refusal = std::string(variable) + " : « " + HostPath() + " » : ";
  std::unique_ptr<fat12::Medium> medium;
  int e = fat12::OpenMedium(HostPath(), medium);
  if (e == ENOENT || e == ENOMEDIUM || e == ENXIO) return {};  // no floppy in the drive yet
  if (e != 0) return refusal + "impossible de l'ouvrir (" + host::ErrorText(e) + ")";
  std::unique_ptr<fat12::Volume> volume;
  std::string why;
  if (fat12::Volume::Mount(std::move(medium), volume, &why) != 0) {
    return refusal + "ce n'est pas une disquette FAT12 (" + why + ")";
  }
  return {};
}

std::uint8_t VolumeDrive::Mounted(std::shared_ptr<fat12::Volume>& volume) {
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
  for (File& f : files_) {
    if (known == nullptr && f.volume != nullptr && f.path == path && f.volume->SameAsMedium()) known = f.volume;
  }
  if (known != volume_) current_.clear();  // DOS starts another floppy at its root
  // A floppy no file is open on is read again whole, as DOS reads one after a change of medium.
  if (known != nullptr && !known->anyOpen()) known = nullptr;
  volume_.reset();
  if (known == nullptr) {
    std::unique_ptr<fat12::Medium> medium;
    if (int e = fat12::OpenMedium(path, medium); e != 0) {
      return e == ENOENT ? kDriveNotReady : DosErrorFromErrno(e, Medium::kRead);
    }
    std::unique_ptr<fat12::Volume> fresh;
    if (std::uint8_t e = fat12::Volume::Mount(std::move(medium), fresh); e != 0) return e;
    if (const std::uint32_t lost = fresh->lostClusters();
        lost > 0 && std::find(noticed_.begin(), noticed_.end(), path) == noticed_.end()) {
      noticed_.push_back(path);
      notices_.push_back("A: « " + path + " » : " + std::to_string(lost) +
                         " clusters perdus, laissés par une écriture interrompue (fsck.fat -a les libère)");
    }
    known = std::move(fresh);
  }
  volume_ = known;
  mountedPath_ = path;
  volume = volume_;
  return 0;
}

bool VolumeDrive::Owns(std::string_view path, char currentDrive) const {
  DosPath parsed;
  if (ParseDosPath(path, parsed) != 0) return false;
  return (parsed.drive != 0 ? parsed.drive : currentDrive) == 'A';
}

fat12::Volume::Path VolumeDrive::Full(std::string_view text) const {
  DosPath path;
  ParseDosPath(text, path);
  fat12::Volume::Path names;
  if (!path.absolute) names = current_;
  for (std::size_t i = 0; i < path.up && !names.empty(); ++i) names.pop_back();
  names.insert(names.end(), path.names.begin(), path.names.end());
  return names;
}

int VolumeDrive::AddFile(File file) {
  auto free = std::find_if(files_.begin(), files_.end(), [](const File& f) { return f.volume == nullptr; });
  if (free == files_.end()) free = files_.insert(files_.end(), File{});
  *free = std::move(file);
  return kFirstImageHandle + static_cast<int>(free - files_.begin());
}

VolumeDrive::File* VolumeDrive::Find(Handle handle) {
  auto file = static_cast<std::size_t>(handle - kFirstImageHandle);
  if (handle < kFirstImageHandle || file >= files_.size() || files_[file].volume == nullptr) return nullptr;
  return &files_[file];
}

std::uint8_t VolumeDrive::Ready(File& file) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  return volume == file.volume ? 0 : kDriveNotReady;
}

std::uint8_t VolumeDrive::Open(std::string_view path, bool write, Handle& file) {
  file = -1;
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  int id = -1;
  if (std::uint8_t e = volume->Open(Full(path), write, id); e != 0) return e;
  file = AddFile({volume, mountedPath_, id, 0, write});
  return 0;
}

std::uint8_t VolumeDrive::Create(std::string_view path, bool exclusive, Handle& file) {
  file = -1;
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  int id = -1;
  if (std::uint8_t e = volume->Create(Full(path), exclusive, id); e != 0) return e;
  file = AddFile({volume, mountedPath_, id, 0, true});
  return 0;
}

std::uint8_t VolumeDrive::Close(Handle file) {
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  std::uint8_t e = Ready(*f);
  // The handle goes in any case; what the volume still holds for it goes out when it can.
  std::uint8_t closed = f->volume->Close(f->id, e == 0);
  f->volume.reset();
  return e != 0 ? e : closed;
}

std::uint8_t VolumeDrive::Commit(Handle file) {
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  return f->volume->Flush();
}

std::uint8_t VolumeDrive::Read(Handle file, void* buffer, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  std::uint32_t moved = 0;
  std::uint8_t e = f->volume->Read(f->id, f->position, buffer, count, moved);
  f->position += moved;
  done = static_cast<std::uint16_t>(moved);
  return e;
}

std::uint8_t VolumeDrive::Write(Handle file, const void* buffer, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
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
std::uint8_t VolumeDrive::Seek(Handle file, std::int32_t position) {
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (position < 0) return kSeekError;
  f->position = static_cast<std::uint32_t>(position);
  return 0;
}

std::uint8_t VolumeDrive::Position(Handle file, std::int32_t& position) {
  position = 0;
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  position = static_cast<std::int32_t>(std::min<std::uint32_t>(f->position, INT32_MAX));
  return 0;
}

std::uint8_t VolumeDrive::Size(Handle file, std::int64_t& size) {
  size = 0;
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  std::uint32_t bytes = 0;
  std::uint8_t e = f->volume->Size(f->id, bytes);
  size = bytes;
  return e;
}

std::uint8_t VolumeDrive::Stamp(Handle file, FileStamp& stamp) {
  stamp = FileStamp{};
  File* f = Find(file);
  if (f == nullptr) return kInvalidHandle;
  if (std::uint8_t e = Ready(*f); e != 0) return e;
  std::uint32_t size = 0;
  if (std::uint8_t e = f->volume->Stamp(f->id, stamp.date, stamp.time, stamp.host[1]); e != 0) return e;
  f->volume->Size(f->id, size);
  stamp.host[0] = f->volume->serial();
  stamp.host[2] = size;
  return 0;
}

std::uint8_t VolumeDrive::Delete(std::string_view path) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  return volume->Delete(Full(path));
}

std::uint8_t VolumeDrive::Rename(std::string_view from, std::string_view to, char currentDrive) {
  DosPath target;
  if (ParseDosPath(to, target) != 0) return kPathNotFound;
  if (!Owns(to, currentDrive)) return kNotSameDevice;
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  return volume->Rename(Full(from), Full(to));
}

std::uint8_t VolumeDrive::MakeDirectory(std::string_view path) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  return volume->MakeDirectory(Full(path));
}

std::uint8_t VolumeDrive::ChangeDirectory(std::string_view path) {
  std::shared_ptr<fat12::Volume> volume;
  if (std::uint8_t e = Mounted(volume); e != 0) return e;
  fat12::Volume::Path stored;
  if (std::uint8_t e = volume->FindDirectory(Full(path), stored); e != 0) return e;
  current_ = std::move(stored);
  return 0;
}

std::string VolumeDrive::CurrentDirectory() const {
  std::string out = "A:\\";
  for (std::size_t i = 0; i < current_.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += current_[i];
  }
  return out;
}

std::int32_t VolumeDrive::FreeSpace() {
  std::shared_ptr<fat12::Volume> volume;
  if (Mounted(volume) != 0) return -1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(volume->FreeBytes(), INT32_MAX));
}

std::unique_ptr<ImageDrive> Open(const std::string& hostPath, const int* floppy) {
  if (floppy != nullptr) fat12::RemoveAbandonedBlanks(hostPath);  // a box opened after a kill
  return std::make_unique<VolumeDrive>(hostPath, floppy);
}

// A box's floppies are made in turn: disk004.img is asked for after disk003.img, so that one is
// made ahead. Not with the first blank a program makes, which may be all it needs (a box made
// for a question asked): only once it asks for another one, as a cut filling floppies does.
int CreateBlank(const std::string& hostPath) {
  static int blanks = 0;
  std::string next;
  const std::size_t name = hostPath.rfind('/') + 1;
  unsigned number = 0;
  char tail = 0;
  if (++blanks > 1 && hostPath.size() - name == 11 &&
      std::sscanf(hostPath.c_str() + name, "disk%3u.im%c", &number, &tail) == 2 && tail == 'g' && number < 999) {
    char made[16];
    std::snprintf(made, sizeof made, "disk%03u.img", number + 1);
    next = hostPath.substr(0, name) + made;
  }
  return fat12::CreateImageAhead(hostPath, fat12::k1440K, next);
}

constexpr Fat12Support kSupport{Open, CreateBlank};

}  // namespace

}  // namespace platform

// The module's one entry, found by name when it is loaded.
extern "C" __attribute__((visibility("default"))) const platform::Fat12Support* tronsek_fat12_support() {
  return &platform::kSupport;
}
