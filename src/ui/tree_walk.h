#pragma once

#include "listfile/listed_tree.h"

#include <string>

namespace talvino {

class TProgressBar;

// Reads folder with every folder below it for a list, as talvino-liste -r
// does, on a thread beside the GUI thread: the window is painted meanwhile,
// the bar busy until the total is known, with the wait cursor and no user
// input taken. A folder of the tree that cannot be read ends it with
// EListReadError naming that folder; folder itself with its EInOutError.
ListedTree walkTree(TProgressBar *bar, const std::string &folder);

} // namespace talvino
