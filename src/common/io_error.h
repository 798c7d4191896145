#pragma once

#include "common/exception.h"

#include <string>

namespace talvino {

// The I/O error codes are Windows' error numbers (2 ERROR_FILE_NOT_FOUND,
// 5 ERROR_ACCESS_DENIED, 131 ERROR_NEGATIVE_SEEK, ...) and, for the steps
// the file layer checks itself, the Pascal run time's I/O results (100 read
// past the end, 101 disk full, 106 invalid number). They are what the error
// box reports on every system; each system's errors are mapped onto them
// where its file steps are implemented.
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
inline constexpr int NotAFolder = 267; // a file where a folder is meant (ERROR_DIRECTORY)
inline constexpr int DeviceIoError = 1117;
inline constexpr int CantResolveFileName = 1921; // a loop of symlinks
} // namespace iocode

// The German message for an I/O error code; "I/O-Fehler %d" for codes
// without a text of their own.
std::string ioErrorMessage(int code);

class EInOutError : public Exception {
public:
    explicit EInOutError(int code)
        : Exception(ioErrorMessage(code))
        , code_(code)
    {}
    int code() const { return code_; }

private:
    int code_;
};

} // namespace talvino
