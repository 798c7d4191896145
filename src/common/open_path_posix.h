#pragma once

#include <string>
#include <sys/types.h>

namespace talvino::posix {

// Opens path as safeOpen does, also where the path is longer than the
// system takes in one call (PATH_MAX) while each of its names is not: then
// it is opened piece by piece, each piece relative to the folder the one
// before opened, as "cd" walks it. The folders on the way need only be
// searchable, as for a path opened whole. -1 with errno on failure.
int openPath(const std::string &path, int flags, mode_t mode = 0);

} // namespace talvino::posix
