#include "common/open_path_posix.h"

#include "common/descriptor_posix.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>

namespace talvino::posix {

namespace {

// The longest piece the system takes in one call, its closing NUL aside.
constexpr std::size_t LongestPiece = PATH_MAX - 1;

} // namespace

int openPath(const std::string &path, int flags, mode_t mode)
{
    if (path.size() <= LongestPiece)
        return safeOpen(path.c_str(), flags, mode);

    Descriptor folder;
    int at = AT_FDCWD;
    std::size_t start = 0;
    for (;;) {
        const bool last = path.size() - start <= LongestPiece;
        // Each piece but the last ends before a "/", within reach.
        const std::size_t end = last ? path.size() : path.rfind('/', start + LongestPiece);
        if (end == std::string::npos || end <= start) {
            errno = ENAMETOOLONG; // one name longer than any piece: the system refuses it too
            return -1;
        }
        const std::string piece = path.substr(start, end - start);
        if (last)
            return safeOpenAt(at, piece.c_str(), flags, mode);
        folder.reset(safeOpenAt(at, piece.c_str(), O_PATH | O_DIRECTORY));
        if (folder.get() < 0)
            return -1;
        at = folder.get();
        // The next piece is relative: the separators between are no root.
        start = path.find_first_not_of('/', end);
        if (start == std::string::npos)
            return safeOpenAt(at, ".", flags, mode); // a path that ends in "/" names the folder
    }
}

} // namespace talvino::posix
