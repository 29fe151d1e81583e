#pragma once
// The one table that turns a host error (errno) into the DOS error number a program sees
// (platform/dos_errors.h).
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/dos_errors.h"

namespace platform {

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
