#include "tag/tag_file.h"

#include "common/io_error.h"
#include "tag_file_win.h"
#include "utf16.h"

namespace talvino {

TagBlock readTagBlock(const std::string &path)
{
    // Windows' own error numbers are the program's I/O codes as they are.
    const TagBlockReadWin read = readTagBlockWin(toUtf16(path));
    if (read.error != 0)
        throw EInOutError(int(read.error));
    return read.block;
}

} // namespace talvino
