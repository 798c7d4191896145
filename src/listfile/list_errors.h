#pragma once

#include "common/error_text.h"
#include "common/exception.h"
#include "common/failure_cause.h"
#include "common/io_error.h"

#include <string>

namespace talvino {

// A failure of the list file itself: it cannot be created, is refused, or
// cannot be written. The command line names the list file before any of
// them, in one place. Each carries its cause (failure_cause.h): the
// system's error number, or what the program found; its text is the
// message's second line.
class EListTargetError : public Exception {
public:
    int causeCode() const { return cause_; }

protected:
    explicit EListTargetError(const std::string &message, int cause = cause::None, const std::string &more = {})
        : Exception(message, more.empty() ? causeText(cause) : causeText(cause) + '\n' + more)
        , cause_(cause)
    {}

private:
    int cause_;
};

// The list file cannot be created: its folder is missing or not writable,
// the name is a folder, and the like. A very long path is shown shortened.
class EFCreateError : public EListTargetError {
public:
    EFCreateError(const std::string &path, int cause)
        : EListTargetError("Datei " + pathInMessage(path) + " kann nicht erstellt werden", cause)
    {}
};

// The chosen list file is an MP3 file, or the same file as one of those the
// list is made of; it is never written. The message names no path: the
// command line puts the path before it, the save dialog above it.
class EMp3TargetError : public EListTargetError {
public:
    explicit EMp3TargetError(std::string path)
        : EListTargetError("Eine Liste wird nie in eine MP3-Datei geschrieben")
        , path_(std::move(path))
    {}
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// The system refused the list file with an error of its own, reported with
// its number as a file that cannot be read is: another program holds it
// open (32, a list open in a spreadsheet), or a part of it locked (33).
class EListInOutError : public EListTargetError {
public:
    explicit EListInOutError(int code)
        : EListTargetError(ioErrorMessage(code), code)
    {}
};

// Writing the list file, or putting it in place, failed. more is a further
// line below the cause: where the new list is, when it is kept elsewhere.
class EWriteError : public EListTargetError {
public:
    explicit EWriteError(int cause, const std::string &more = {})
        : EListTargetError("Stream-Write-Fehler", cause, more)
    {}
};

// The reader of a pipe or FIFO went away before it had the whole list.
// The window reports it as any write error; the command line ends quietly,
// as shell tools do when the command after them stops reading.
class EReaderGone : public EWriteError {
public:
    explicit EReaderGone(int cause)
        : EWriteError(cause)
    {}
};

} // namespace talvino
