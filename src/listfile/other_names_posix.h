#pragma once

#include <string>
#include <sys/stat.h>

namespace talvino {

// The names a regular file has besides the one a list's target gives. No
// call lists a file's hard links, so where it has more than one, any of the
// others may be an MP3's; where another file is mounted over the target's
// name (a bind mount), the file's own name is the one it has where it comes
// from.
struct OtherNames {
    // More hard links than the one named: replacing the file leaves the
    // others as they were, writing into it would change each of them.
    bool hardLinks = false;
    // Mounted over the name: it can be written into, never renamed over.
    bool mounted = false;
};

// The other names of the regular file open as fd (in any mode, O_PATH
// too), whose stat is file, named path by the target. A file that has any
// is an MP3 for a list where the name it is mounted from ends in ".mp3" or
// where its bytes are an MP3's (an ID3v2 header or an MPEG audio frame at
// its start, an ID3v1 tag at its end): that throws EMp3TargetError for
// path. A mount whose source the system does not tell (no /proc) throws
// EFCreateError: it cannot be told from an MP3's.
OtherNames otherNames(int fd, const struct stat &file, const std::string &path);

} // namespace talvino
