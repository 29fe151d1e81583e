#pragma once
// The DOS error numbers the file services return, for both hosts and the layers above them. A
// call failed by a critical error (int 24h) reports 150 + the critical error code, as the
// programs' texts expect.
#include <cstdint>

namespace platform {

inline constexpr std::uint8_t kFileNotFound = 2;
inline constexpr std::uint8_t kPathNotFound = 3;
inline constexpr std::uint8_t kTooManyOpenFiles = 4;
inline constexpr std::uint8_t kAccessDenied = 5;
inline constexpr std::uint8_t kInvalidHandle = 6;
inline constexpr std::uint8_t kNotEnoughMemory = 8;
inline constexpr std::uint8_t kInvalidAccessCode = 12;
inline constexpr std::uint8_t kInvalidDrive = 15;
inline constexpr std::uint8_t kCurrentDirectory = 16;  // removing the current directory
inline constexpr std::uint8_t kNotSameDevice = 17;
inline constexpr std::uint8_t kNoMoreFiles = 18;
inline constexpr std::uint8_t kSeekError = 25;
inline constexpr std::uint8_t kGeneralFailure = 31;
inline constexpr std::uint8_t kDiskFull = 39;
inline constexpr std::uint8_t kFileExists = 80;  // 5Bh on a name that is taken

// The critical errors, 150 + their code.
inline constexpr std::uint8_t kCriticalError = 150;
// Critical error 0 (write-protected) comes out as 150, which the texts read as a file in use.
inline constexpr std::uint8_t kWriteProtected = kCriticalError;
inline constexpr std::uint8_t kFileInUse = kCriticalError;
inline constexpr std::uint8_t kDriveNotReady = 152;
inline constexpr std::uint8_t kWriteFault = 160;
inline constexpr std::uint8_t kReadFault = 161;
inline constexpr std::uint8_t kDriveBusy = 162;

}  // namespace platform
