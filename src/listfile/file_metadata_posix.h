#pragma once

#include <string>
#include <sys/stat.h>

namespace talvino {

// The new file open as fd takes the owner, group, extended attributes (the
// ACL too) and mode of the old list at oldPath, whose stat is old, before
// it holds the list. It was made with at most the old file's permissions,
// and each step only gives it what the old file had. A medium that keeps no
// owner or mode (FAT, NTFS without a user map, an SMB share) refuses to
// change them, as it does for "cp": the file keeps what the medium gives
// it. Throws EWriteError when the ACL cannot be copied, since the list
// would then be open to others than before.
void copyMetadata(const std::string &oldPath, const struct stat &old, int fd);

} // namespace talvino
