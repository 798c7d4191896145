#pragma once

#include "browse/folder_tree.h"
#include "listfile/list_source.h"

#include <memory>
#include <stop_token>
#include <string>
#include <utility>

namespace talvino {

// A folder read for a list, with its subfolders where asked, and its files
// as the list's source: how both programs read what they list, so that the
// window's list of a tree is byte for byte the command line's. The tree
// lives as long as the source that refers to it, also when it is moved.
class ListedTree {
public:
    // Reads folder as readFolderTree does; found hears of the walk, stop
    // ends it.
    ListedTree(const std::string &folder, bool subfolders, const TreeFound &found = {}, std::stop_token stop = {})
        : tree_(std::make_unique<FolderTree>(readFolderTree(folder, subfolders, found, std::move(stop))))
        , source_(*tree_)
    {}

    const FolderTree &tree() const { return *tree_; }
    const ListSource &source() const { return source_; }

    // The first folder that could not be read, in list order; none: nullptr.
    const TreeFolder *firstUnread() const
    {
        for (const TreeFolder &folder : tree_->folders)
            if (folder.error != 0)
                return &folder;
        return nullptr;
    }

private:
    std::unique_ptr<FolderTree> tree_;
    ListSource source_;
};

} // namespace talvino
