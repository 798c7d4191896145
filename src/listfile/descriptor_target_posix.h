#pragma once

#include "listfile/list_target.h"
#include "listfile/listed_files.h"

#include <string>

namespace talvino {

// The descriptor that path, or a symlink on its way, names directly:
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N or
// /proc/<this process>/fd/N. -1 when none does.
int descriptorOnTheWay(const std::string &path);

// Standard output ("-") or a named descriptor as the target: that very
// descriptor, written where it points, so that appending to a log keeps
// the log. Only a descriptor the program was given when it started counts;
// any other (one the program opened itself) is refused, as is a descriptor
// open for reading only, a folder, a block device, a file of the kernel's
// and a socket, unless the socket is a pipe's. A regular file there is
// checked as a named one would be, by the name the system gives the
// descriptor and by its other names: an MP3 or a listed file is refused
// with EMp3TargetError, the rest with EFCreateError; a file with more hard
// links than one is refused, as writing into it would change them all.
ListTarget descriptorTarget(ListTarget target, int fd, const ListedFiles &listed);

} // namespace talvino
