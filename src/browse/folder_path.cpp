/*
 * Cuts a path into named steps, each carrying the prefix that opens it.
 */
#include "browse/folder_path.h"

namespace talvino {

void appendStepsBelowRoot(std::vector<FolderStep> &chain, const std::string &folder, std::size_t start, char separator)
{
    while (start < folder.size()) {
        std::size_t end = folder.find(separator, start);
        if (end == std::string::npos)
            end = folder.size();
        // From start 1, "/a//b" gives a with "/a", then b with "/a//b".
        if (end > start)
            chain.push_back({folder.substr(start, end - start), folder.substr(0, end)});
        start = end + 1;
    }
}

} // namespace talvino
