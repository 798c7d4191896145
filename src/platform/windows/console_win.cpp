#include "console_win.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace talvino {

void setStandardOutputBinaryWin()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace talvino
