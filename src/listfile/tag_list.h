#pragma once

#include "listfile/list_format.h"
#include "tag/io_error.h"

#include <functional>
#include <string>
#include <vector>

namespace talvino {

// A file of the list could not be read: the reader's error, with the path.
class EListReadError : public EInOutError {
public:
    EListReadError(const EInOutError &cause, std::string path) : EInOutError(cause), path_(std::move(path)) {}
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Reads the tag of every file names[i] in folder, in order, into record and
// adds its line to the list text; progress(i) follows each file. The first
// file that cannot be read ends it with EListReadError, and nothing of the
// list is kept.
TListText ReadTagList(const std::string &folder, const std::vector<std::string> &names, TIdentDaten &record,
                      const std::function<void(std::size_t)> &progress = {});

} // namespace talvino
