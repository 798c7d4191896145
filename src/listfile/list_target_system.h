#pragma once

#include "listfile/list_target.h"
#include "listfile/listed_files.h"

// What each system decides of a target its own way, once the rule every
// system shares (list_target.cpp) has let it pass: in list_target_posix.cpp
// and list_target_windows.cpp. target holds the path as given.
namespace talvino {

// Standard output ("-"): target's kind is standardOutput.
ListTarget checkStandardOutput(ListTarget target, const ListedFiles &listed);

// Any other name: one that is not empty, holds no NUL and does not end in
// ".mp3".
ListTarget checkNamedTarget(ListTarget target, const ListedFiles &listed);

} // namespace talvino
