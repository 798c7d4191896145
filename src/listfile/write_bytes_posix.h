#pragma once

#include <string_view>

namespace talvino {

// Writes every byte to fd, unchanged, however many writes that takes.
// Throws EReaderGone when the reader of a pipe or FIFO went away,
// EWriteError on any other failure.
void writeListBytes(int fd, std::string_view bytes);

} // namespace talvino
