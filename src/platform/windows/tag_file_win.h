#pragma once

#include <array>
#include <string>

namespace talvino {

// The outcome of reading a file's last 128 bytes. error is 0 on success;
// otherwise it is the Windows error number of the failing step, unmapped
// (2 missing file, 3 missing folder, 5 access denied or a folder, 32 opened
// elsewhere without sharing, 131 file shorter than 128 bytes, ...), or 100
// when the read delivered fewer than 128 bytes. block is only valid when
// error is 0.
struct TagBlockReadWin {
    std::array<unsigned char, 128> block{};
    unsigned long error = 0;
};

// Opens path for reading (others may keep reading and writing it), seeks to
// size - 128 and reads 128 bytes in one request. The file is closed again on
// every path. An empty path opens nothing and fails with 6, as the size
// query on no file does.
TagBlockReadWin readTagBlockWin(const std::wstring &path);

} // namespace talvino
