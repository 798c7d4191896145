#pragma once

#include <string>

namespace talvino::posix {

// The I/O error code for the errno of a failed call on path. ENOENT depends
// on whether the file's folder exists (2, else 3), ENOTDIR on whether path
// itself is a file or device given as a folder (267, else 3), so the path
// is needed.
// ENOMEM is no I/O error: it throws std::bad_alloc, as new would, so that
// it is reported as any other lack of memory.
int ioCodeFromErrno(int error, const std::string &path);

} // namespace talvino::posix
