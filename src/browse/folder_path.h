#pragma once

#include <string>
#include <vector>

namespace talvino {

// The working directory as the system reports it: "/" (on Windows "C:\")
// for the root, no trailing separator otherwise. Throws EInOutError when it cannot be told.
std::string currentDirectory();

// One step of the way from the root down to a folder: the name a row shows
// and the full path it opens.
struct FolderStep {
    std::string name;
    std::string path;
};

// The way from the root ("/", on Windows the drive root "C:\") down to
// folder, the root first and folder last.
std::vector<FolderStep> folderChain(const std::string &folder);

// The steps of folder from its byte start on, below the root that ends
// there: one for each name between separators, an empty name (a doubled
// separator) none. Each system's folderChain adds them after its root.
void appendStepsBelowRoot(std::vector<FolderStep> &chain, const std::string &folder, std::size_t start, char separator);

// The folder to fall back on when the working directory cannot be entered:
// the root ("/", on Windows the working drive's root).
std::string fallbackFolder();

} // namespace talvino
