#pragma once

#include "common/io_error.h"
#include "listfile/list_format.h"

#include <cstddef>
#include <functional>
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
// it with EListReadError, and nothing of the list is kept.
ListText readTagList(const std::string &folder, const std::vector<std::string> &names,
                     const std::function<void(std::size_t)> &progress = {});

// The same with at most readers files read at once (1: one after another on
// the calling thread). Fewer run when the system cannot start more threads.
ListText readTagList(std::size_t readers, const std::string &folder, const std::vector<std::string> &names,
                     const std::function<void(std::size_t)> &progress = {});

} // namespace talvino
