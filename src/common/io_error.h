#pragma once

#include "common/exception.h"

#include <string>

namespace talvino {

// The I/O error codes are the Windows error numbers the program has always
// reported. On Windows they are the system's own, unmapped; Linux errors
// are mapped onto them by ioCodeFromErrno.
namespace iocode {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int NotReady = 21;
inline constexpr int GeneralFailure = 31;
inline constexpr int SharingViolation = 32;
inline constexpr int ReadPastEnd = 100;
inline constexpr int DiskFull = 101;
inline constexpr int InvalidNumber = 106;
inline constexpr int NegativeSeek = 131;
inline constexpr int DeviceIoError = 1117;
} // namespace iocode

// The German message for an I/O error code; "I/O-Fehler %d" for codes
// without a text of their own.
std::string ioErrorMessage(int code);

// Maps the errno of a failed call on path to an I/O error code (POSIX only). ENOENT
// depends on whether the file's folder exists, so the path is needed.
// ENOMEM is no I/O error: it throws std::bad_alloc, as new would, so that
// it is reported as any other lack of memory.
int ioCodeFromErrno(int error, const std::string &path);

class EInOutError : public Exception {
public:
    explicit EInOutError(int code) : Exception(ioErrorMessage(code)), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

} // namespace talvino
