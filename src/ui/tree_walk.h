#pragma once

#include "listfile/listed_tree.h"

#include <string>

namespace talvino {

class ExportWork;

// Reads folder with every folder below it for a list, as talvino-liste -r
// does, as part of work: the bar is busy until the total is known, then
// counts the files of the whole tree; Escape stops the walk with EAbort. A
// folder of the tree that cannot be read ends it with EListReadError naming
// that folder; folder itself with its EInOutError.
ListedTree walkTree(ExportWork &work, const std::string &folder);

} // namespace talvino
