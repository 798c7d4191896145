#pragma once

#include "listfile/list_target.h"

#include <string>
#include <string_view>

namespace talvino {

// Writes bytes to a target that checkListTarget has accepted.
// A file is written whole or not at all: the bytes go to a temporary file in
// the same folder (unnamed where the file system allows it), which gets the
// old file's owner and group (as far as the user may set them; otherwise
// the writer owns it), extended attributes and ACL, and mode, is flushed to
// disk and only then renamed over the file. It is never open to more users
// than the old file: it starts without any permission. A new file gets the
// permissions the shell's ">" would give it. On any failure the file keeps
// what it held before, and no temporary file is left, also when SIGINT,
// SIGTERM or SIGHUP ends the program meanwhile. A file the rule says to
// overwrite is written in place, as ">" would, not atomically. A device or
// FIFO is written into directly; a FIFO waits a few seconds for a reader and
// is refused without one. On Windows the temporary file is shared with
// nobody, flushed and moved over the file in one step (MoveFileExW);
// standard output gets the bytes through its handle, so no CR is added.
// Throws EFCreateError when the file cannot be created, EWriteError when a
// write or the final rename fails, EReaderGone when a pipe's or FIFO's
// reader went away.
void writeListFile(const ListTarget &target, std::string_view bytes);

} // namespace talvino
