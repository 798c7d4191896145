#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace talvino {

// One folder of a tree, as the window would show it on the way down.
struct TreeFolder {
    std::string path; // full path, the folder given first
    std::string relative; // the path below the folder given: "" for that folder itself
    std::vector<std::string> mp3Files; // sorted
    int error = 0; // the I/O code when the folder could not be read; then it lists nothing
};

// A device and an inode (on Windows unused): one file, whatever name leads
// to it.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

struct FolderTree {
    // In the order a user meets them in the window: a folder, then each of
    // its subfolders' trees in the folder list's order, depth first. Below
    // the folder given, a folder that lists no file and was read may be
    // left out (POSIX leaves it out: a deep tree would cost a path per
    // level).
    std::vector<TreeFolder> folders;
    // The identities of every listed file, sorted, where the system's folder
    // read gives them (POSIX); empty on Windows.
    std::vector<FileIdentity> fileIdentities;
    // Whether fileIdentities holds every listed file.
    bool identified = false;
};

// Reads the folder at root (an absolute path as the system names it) and,
// with subfolders set, every folder below it: hidden folders left out as the
// folder list leaves them out, a folder reached a second time (a bind mount,
// a symlinked folder, a loop) listed only where it is reached first. Folders
// are read in parallel where there are many. A subfolder that cannot be read
// is kept in its place with its error; root itself throws EInOutError.
// Names are sorted as NameOrder sorts them.
//
// found, where given, hears of the walk after each folder read: how many
// folders and MP3 files so far. It is called one call at a time, but from
// whichever thread read the folder, and must be quick and not throw.
// A stop requested from another thread ends the walk with EAbort once the
// folders being read are done; no further folder is opened.
using TreeFound = std::function<void(std::size_t folders, std::size_t files)>;
FolderTree readFolderTree(const std::string &root, bool subfolders, const TreeFound &found = {},
                          std::stop_token stop = {});

} // namespace talvino
