#pragma once

#include "listfile/list_target.h"

#include <string>
#include <string_view>

namespace talvino {

// Writes bytes to a target that checkListTarget has accepted.
// A file is written whole or not at all: the bytes go to a temporary file in
// the same folder, which gets the old file's mode, owner and group (as far as
// the user may set them; otherwise the writer owns it, mode kept), is flushed
// to disk and only then renamed over the file. On any failure the file keeps
// what it held before and no temporary file is left. A device or FIFO is
// written into directly; a FIFO without a reader is refused, never waited
// for. On Windows the temporary file is shared with nobody, flushed and
// moved over the file in one step (MoveFileExW); standard output gets the
// bytes through its handle, so no CR is added. Throws EFCreateError when the file cannot be created, EWriteError
// when a write or the final rename fails.
void writeListFile(const ListTarget &target, std::string_view bytes);

// Checks path by the list target rule (no listed files) and writes bytes.
void writeListFile(const std::string &path, std::string_view bytes);

} // namespace talvino
