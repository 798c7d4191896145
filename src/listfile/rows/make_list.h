#pragma once

#include "common/io_error.h"
#include "listfile/list_source.h"
#include "listfile/rows/list_format.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>

namespace talvino {

// A file of the list could not be read: the reader's error, with the path
// and the file's row in the list, so that the window can point at it.
class EListReadError : public EInOutError {
public:
    EListReadError(const EInOutError &cause, std::string path, std::size_t row)
        : EInOutError(cause)
        , path_(std::move(path))
        , row_(row)
    {}
    const std::string &path() const { return path_; }
    std::size_t row() const { return row_; }

private:
    std::string path_;
    std::size_t row_;
};

// The list was stopped before it was complete (ListRequest::stop): nothing
// of it is kept, so nothing is written.
class ListCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "list cancelled"; }
};

// What to do with a file that cannot be read.
enum class UnreadableFile {
    stop, // the first in list order ends the list with EListReadError
    leaveOut, // the list goes on without it, and leftOut names it
};

struct ListRequest {
    ListFormat format = ListFormat::fixedWidth;
    UnreadableFile unreadable = UnreadableFile::stop;
    // After each row, with its index, in list order, on the calling thread.
    std::function<void(std::size_t row)> progress = {};
    // With UnreadableFile::leaveOut, each file left out, in list order, on
    // the calling thread, before progress for its row.
    std::function<void(std::size_t row, const std::string &path, const EInOutError &error)> leftOut = {};
    // Asked between rows, on every thread that reads: once a stop is
    // requested, no file more is opened and the list ends with
    // ListCancelled. A request from another thread (the window's) ends it
    // within the files in flight.
    std::stop_token stop = {};
    // How many files are read at once; 0: as many as suit the files and the
    // system (planReads).
    std::size_t readers = 0;
    // How many rows the readers may run ahead of the row taken next; 0:
    // readers::AheadRows.
    std::size_t aheadRows = 0;
};

// A list made, ready to be written.
struct MadeList {
    std::string bytes;
    std::size_t rows = 0; // the files listed, those left out not counted
    std::size_t withoutTag = 0; // of them, those without the format's tag (ListRows::withoutTag)
    std::size_t leftOut = 0;
};

// The one export of both programs: reads every file of source, each opened
// in its folder, which is held open meanwhile (planReads), many files at
// once, and makes the list's bytes in format. Nothing is written here: the
// caller checks the target before and writes the bytes after.
MadeList makeList(const ListSource &source, const ListRequest &request);

// How a list's files are read: how many at once, and whether each is
// opened in its folder, held open, or by its full path.
struct ReadPlan {
    std::size_t readers = 1;
    bool holdFolders = true;
};

// The one rule for both programs. A folder is held open, and its files
// opened in it (whatever its path's length, also when it is renamed
// meanwhile), wherever the process has a descriptor for it beside the
// file being read; only under a limit that leaves fewer is each file
// opened by its full path. Each reader after the first needs
// readers::FilesPerReader files of its own to be worth starting, and its
// descriptors (a file, with its folder two) beside readers::SpareDescriptors.
ReadPlan planReads(std::size_t files, std::size_t freeDescriptors);

// How many tags the export reads at once. A disk that is not in the cache
// answers faster the more requests it can order; a warm cache gains nothing
// from more readers than cores, and a small folder does not pay for threads.
namespace readers {
// Enough to keep an SSD, a spinning disk's queue and a network share busy.
inline constexpr std::size_t InFlight = 32;
inline constexpr std::size_t FilesPerReader = 16;
// Descriptors left for the rest of the program while the readers run.
inline constexpr std::size_t SpareDescriptors = 16;
// How far the readers may run ahead of the row taken next: rows made but
// not yet taken are held beside the list, so they are bounded in number
// and in bytes (a version 2 title may be any length). The rows bridge the
// while the one thread that takes them is not running (a time slice on a
// busy machine): with 1,024 a tree of a million small files took half as
// long again; short rows stay far below the bytes.
inline constexpr std::size_t AheadRows = 16384;
inline constexpr std::size_t AheadBytes = std::size_t(4) << 20;
} // namespace readers

// Descriptors this process may still open: the soft limit less those open.
// 0 when that cannot be told. Windows has no small limit on handles.
std::size_t freeDescriptors();

} // namespace talvino
