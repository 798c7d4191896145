#include "ui/tree_walk.h"

#include "common/io_error.h"
#include "listfile/rows/make_list.h"
#include "ui/export_run.h"

namespace talvino {

ListedTree walkTree(ExportWork &work, const std::string &folder)
{
    work.beginWalk();
    ListedTree tree(
            folder, true, [&work](std::size_t folders, std::size_t files) { work.found(folders, files); }, work.stop());
    // As talvino-liste without --weiter: a folder that cannot be read stops
    // the list before any file is read.
    if (const TreeFolder *unread = tree.firstUnread())
        throw EListReadError(EInOutError(unread->error), unread->path, 0);
    work.setTotal(tree.source().rows());
    return tree;
}

} // namespace talvino
