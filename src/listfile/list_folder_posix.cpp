/*
 * Settles once how files in a list's folder are addressed, and makes and recognises the hidden
 * temporary names there. The constructor sets either prefix_ or held_, and every name built later
 * depends on that choice. temporaryName and isTemporaryName must keep to one pattern.
 */
#include "listfile/list_folder_posix.h"

#include "common/path.h"
#include "listfile/list_errors.h"
#include "listfile/temporary_names.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>

namespace talvino {

ListFolder::ListFolder(const ListTarget &target)
{
    const std::string &file = target.filePath;
    base_ = lastName(file);
    // Room for the temporary name beside the list's own.
    if (file.size() + TemporaryNameExtra < PATH_MAX) {
        prefix_ = folderPart(file);
    } else {
        // O_PATH needs no read permission on the folder; prefix_ stays empty, so names are
        // relative to held_.
        held_.reset(posix::safeOpen(folderOf(file).c_str(), O_PATH | O_DIRECTORY));
        if (held_.get() < 0)
            throw EFCreateError(target.path);
    }
}

std::string ListFolder::temporaryName()
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random_()));
    // Built by append: GCC 12 at -O3 warns falsely about a concatenation.
    std::string hidden(1, '.');
    hidden.append(base_, 0, temporaryNames::NameKept);
    hidden.append(suffix);
    return name(hidden);
}

bool ListFolder::isTemporaryName(std::string_view name) const
{
    const std::string_view kept = std::string_view(base_).substr(0, temporaryNames::NameKept);
    // The 9 is a dot and eight hex digits: a kept part "a.csv" needs 1 + 5 + 9 = 15 characters.
    // Checking the size first keeps the indexing in range.
    if (name.size() != 1 + kept.size() + 9 || name.front() != '.' || name.substr(1, kept.size()) != kept
        || name[1 + kept.size()] != '.')
        return false;
    const std::string_view suffix = name.substr(2 + kept.size());
    return suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace talvino
