#pragma once

#include "listfile/target/list_target.h"

#include <stop_token>
#include <string>
#include <string_view>

namespace talvino {

// Writes bytes, unchanged, to a target that checkListTarget has accepted.
// A file to replace is replaced whole or not at all: the bytes go to a
// temporary file beside it, which is flushed to disk and only then put in
// its place. On any failure the file keeps what it held before and no
// temporary file is left, also when a terminating signal ends the program
// meanwhile; what SIGKILL leaves goes with the next replacement of the
// list (removeLeftovers). A replaced file keeps who may read and write it,
// as far as the medium keeps owners and modes, and is never open to more
// than before; a new file gets what the shell's ">" would give it. A file
// the rule says to overwrite is written in place, as ">" would, not in one
// step; a device or FIFO is written into; standard output and an open
// descriptor get the bytes where they point. Throws EFCreateError when the file cannot be
// created, EWriteError when a write or putting the file in place fails,
// EReaderGone when a pipe's or FIFO's reader went away. A stop requested
// through stop while a FIFO waits for its reader ends the wait with EAbort,
// nothing written; once the bytes go out, the write is not stopped.
void writeListFile(const ListTarget &target, std::string_view bytes, std::stop_token stop = {});

} // namespace talvino
