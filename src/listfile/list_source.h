#pragma once

#include "browse/folder_tree.h"
#include "common/path.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace talvino {

// The files a list is made of: the names in one folder, or every folder of
// a tree, one folder after the other. Row i is the i-th file in that order.
// The list is read from it, and a list is never written over one of its
// files, under whatever name. It refers to the names given, which must
// outlive it.
class ListSource {
public:
    ListSource(const std::string &folder, const std::vector<std::string> &names)
        : folder_(&folder)
        , names_(&names)
    {
        count_ = names.size();
        starts_.push_back(0);
        for (const std::string &name : names)
            nameBytes_ += name.size();
    }
    explicit ListSource(const FolderTree &tree)
        : tree_(&tree)
    {
        starts_.reserve(tree.folders.size());
        for (const TreeFolder &listed : tree.folders) {
            starts_.push_back(count_);
            count_ += listed.mp3Files.size();
            for (const std::string &name : listed.mp3Files)
                nameBytes_ += (listed.relative.empty() ? 0 : listed.relative.size() + 1) + name.size();
        }
    }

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

    std::size_t rows() const { return count_; }
    std::size_t folders() const { return starts_.size(); }
    // The folder of row, by its index; a folder without files starts where
    // the next one does.
    std::size_t folderOf(std::size_t row) const
    {
        return std::size_t(std::upper_bound(starts_.begin(), starts_.end(), row) - starts_.begin()) - 1;
    }
    // The first row after the folder's files.
    std::size_t endOf(std::size_t folder) const { return folder + 1 < starts_.size() ? starts_[folder + 1] : count_; }
    const std::string &folderPath(std::size_t folder) const { return tree_ ? tree_->folders[folder].path : *folder_; }

    // Row's file: its name in its folder, its full path, and the name the
    // list shows (for a tree, its path below the folder given).
    const std::string &nameOf(std::size_t row) const
    {
        const std::size_t folder = folderOf(row);
        return tree_ ? tree_->folders[folder].mp3Files[row - starts_[folder]] : (*names_)[row];
    }
    std::string pathOf(std::size_t row) const { return joinPath(folderPath(folderOf(row)), nameOf(row)); }
    // The path of row's folder below the folder given: empty for that
    // folder itself and for one folder alone.
    const std::string &relativeOf(std::size_t row) const
    {
        static const std::string none;
        return tree_ ? tree_->folders[folderOf(row)].relative : none;
    }
    // The bytes of the names the list shows together: for a tree, each
    // file's path below the folder given.
    std::size_t nameBytes() const { return nameBytes_; }

private:
    const std::string *folder_ = nullptr;
    const std::vector<std::string> *names_ = nullptr;
    const FolderTree *tree_ = nullptr;
    std::vector<std::size_t> starts_; // each folder's first row
    std::size_t count_ = 0;
    std::size_t nameBytes_ = 0;
};

// What the target rule's files call the files it must not write over.
using ListedFiles = ListSource;

} // namespace talvino
