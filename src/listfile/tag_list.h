#pragma once

#include "common/io_error.h"
#include "listfile/list_format.h"
#include "tag/tag_block.h"

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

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

// Reads the tag of every file names[i] in folder into its line of the list
// text, each opened in the folder (see TagFolder), many files at once; progress(i) follows each file in list order, on
// the calling thread. The first file in list order that cannot be read ends
// it with EListReadError, and nothing of the list is kept. A stop requested
// through stop ends it with EAbort, as readTagRows says.
ListText readTagList(const std::string &folder, const std::vector<std::string> &names,
                     const std::function<void(std::size_t)> &progress = {}, std::stop_token stop = {});

// The same with at most readers files read at once (1: one after another on
// the calling thread). Fewer run when the system cannot start more threads.
ListText readTagList(std::size_t readers, const std::string &folder, const std::vector<std::string> &names,
                     const std::function<void(std::size_t)> &progress = {}, std::stop_token stop = {});

// The rows of any list, read as readTagList reads one folder's: rows files,
// row i's file at pathOf(i), its tag block handed to keep(i, block) on
// whichever thread read it (once for every row read, each row by one thread).
struct TagRows {
    std::size_t rows = 0;
    std::function<std::string(std::size_t row)> pathOf;
    std::function<void(std::size_t row, const TagBlock &block)> keep;
    // How row's tag block is read, where not by its path (relative to an
    // open folder, say).
    std::function<TagBlock(std::size_t row)> read = {};
};

// A row whose file cannot be read, when the read goes on past it: on the
// calling thread, in list order, before done for that row.
using SkippedRow = std::function<void(std::size_t row, const std::string &path, const EInOutError &error)>;

// Reads every row, at most readers at once; done(i) follows each row in list
// order on the calling thread, after keep or skipped. Without skipped, the
// first row in list order that cannot be read ends it with EListReadError.
// Once a stop is requested through stop, no further row is started: the
// rows being read are read to their end, and it ends with EAbort instead of
// reporting the next row, whatever became of that one.
void readTagRows(std::size_t readers, const TagRows &rows, const std::function<void(std::size_t)> &done,
                 const SkippedRow &skipped = {}, std::stop_token stop = {});

} // namespace talvino
