#pragma once

#include "browse/folder_tree.h"

#include <string>
#include <vector>

#ifndef _WIN32
struct stat;
#endif

namespace talvino {

// The files a list is made of, as checkListTarget is given them: the names
// in one folder, or the folders of a tree. A list is never written over one
// of them, under whatever name.
class ListedFiles {
public:
    ListedFiles(const std::string &folder, const std::vector<std::string> &names)
        : folder_(&folder)
        , names_(&names)
    {}
    explicit ListedFiles(const FolderTree &tree)
        : tree_(&tree)
    {}

    // The tree, where one was given: its read may have told each file's
    // identity.
    const FolderTree *tree() const { return tree_; }

    // Whether found(folder, names) is true for any folder and its names.
    template <class Found>
    bool anyFolder(Found found) const
    {
        if (!tree_)
            return found(*folder_, *names_);
        for (const TreeFolder &folder : tree_->folders)
            if (found(folder.path, folder.mp3Files))
                return true;
        return false;
    }

private:
    const std::string *folder_ = nullptr;
    const std::vector<std::string> *names_ = nullptr;
    const FolderTree *tree_ = nullptr;
};

// Whether a target is one of the listed files: on POSIX the file of that
// stat, told by device and inode; on Windows the file of that volume serial
// number and file index.
#ifdef _WIN32
bool isListedFile(const ListedFiles &listed, const FileIdentity &target);
#else
bool isListedFile(const ListedFiles &listed, const struct stat &target);
#endif

} // namespace talvino
