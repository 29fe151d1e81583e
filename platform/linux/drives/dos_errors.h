#pragma once
// The one table that turns a host error (errno) into the DOS error number a program sees.
#include <array>
#include <cerrno>
#include <cstdint>

namespace platform {

// DOS error numbers and critical-error codes that the file services return.
inline constexpr std::uint8_t kFileNotFound = 2;
inline constexpr std::uint8_t kPathNotFound = 3;
inline constexpr std::uint8_t kTooManyOpenFiles = 4;
inline constexpr std::uint8_t kAccessDenied = 5;
inline constexpr std::uint8_t kInvalidHandle = 6;
inline constexpr std::uint8_t kNotEnoughMemory = 8;
inline constexpr std::uint8_t kInvalidAccessCode = 12;
inline constexpr std::uint8_t kInvalidDrive = 15;
inline constexpr std::uint8_t kSeekError = 25;
inline constexpr std::uint8_t kGeneralFailure = 31;
inline constexpr std::uint8_t kDiskFull = 39;
inline constexpr std::uint8_t kFileExists = 80;  // 5Bh on a name that is taken
inline constexpr std::uint8_t kNotSameDevice = 17;
inline constexpr std::uint8_t kFileInUse = 150;
// DOS's critical error 0, reported as 150 as every critical error is 150 + its code.
inline constexpr std::uint8_t kWriteProtected = 150;
inline constexpr std::uint8_t kDriveNotReady = 152;
inline constexpr std::uint8_t kWriteFault = 160;
inline constexpr std::uint8_t kReadFault = 161;
inline constexpr std::uint8_t kDriveBusy = 162;

// Whether the failed host call only looked at the medium (open, read, stat) or changed it
// (create, write, truncate, delete, make a folder, close): a hardware fault is a read fault in
// the first case and a write fault in the second, as a floppy drive reports it.
enum class Medium : std::uint8_t { kRead, kChange };

struct ErrnoRule {
  int hostError;
  std::uint8_t onRead;
  std::uint8_t onChange;
};

// errno -> DOS. ENOENT gives 2 here; the file services turn it into 3 when probing shows that
// the folder part of the path is missing. Any errno not listed gives kGeneralFailure (31).
inline constexpr std::array kErrnoRules = {
    ErrnoRule{ENOENT, kFileNotFound, kFileNotFound},
    ErrnoRule{ENOTDIR, kPathNotFound, kPathNotFound},
    ErrnoRule{ENAMETOOLONG, kPathNotFound, kPathNotFound},
    ErrnoRule{ELOOP, kPathNotFound, kPathNotFound},
    ErrnoRule{EACCES, kAccessDenied, kAccessDenied},
    ErrnoRule{EPERM, kAccessDenied, kAccessDenied},
    ErrnoRule{EROFS, kAccessDenied, kAccessDenied},  // a read-only medium, like a write-protected floppy
    ErrnoRule{EISDIR, kAccessDenied, kAccessDenied},
    ErrnoRule{EEXIST, kAccessDenied, kAccessDenied},  // DOS refuses to make a folder that exists with 5
    ErrnoRule{ENOTEMPTY, kAccessDenied, kAccessDenied},
    ErrnoRule{EMFILE, kTooManyOpenFiles, kTooManyOpenFiles},
    ErrnoRule{ENFILE, kTooManyOpenFiles, kTooManyOpenFiles},
    ErrnoRule{EBADF, kInvalidHandle, kInvalidHandle},
    ErrnoRule{ENOMEM, kNotEnoughMemory, kNotEnoughMemory},
    ErrnoRule{ETXTBSY, kFileInUse, kFileInUse},  // writing over a program that is running
    ErrnoRule{EBUSY, kDriveBusy, kDriveBusy},
    // The medium is gone or not ready: a pulled USB stick, an unmounted share, a stale NFS handle.
    ErrnoRule{ENODEV, kDriveNotReady, kDriveNotReady},
    ErrnoRule{ENXIO, kDriveNotReady, kDriveNotReady},
    ErrnoRule{ENOMEDIUM, kDriveNotReady, kDriveNotReady},
    ErrnoRule{ENOTCONN, kDriveNotReady, kDriveNotReady},
    ErrnoRule{ESTALE, kDriveNotReady, kDriveNotReady},
    ErrnoRule{EIO, kReadFault, kWriteFault},
    // A full disk is a failure with a code of its own, never a silent short write.
    ErrnoRule{ENOSPC, kDiskFull, kDiskFull},
    ErrnoRule{EDQUOT, kDiskFull, kDiskFull},
    ErrnoRule{EFBIG, kDiskFull, kDiskFull},
};

constexpr std::uint8_t DosErrorFromErrno(int hostError, Medium medium) {
  for (const ErrnoRule& rule : kErrnoRules) {
    if (rule.hostError == hostError) return medium == Medium::kRead ? rule.onRead : rule.onChange;
  }
  return kGeneralFailure;
}

}  // namespace platform
