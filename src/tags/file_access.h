#pragma once

#include <cstddef>
#include <cstdint>

namespace talvino {

// A file the caller opened for reading: a descriptor on POSIX, a HANDLE on
// Windows. Whoever opened it closes it.
#ifdef _WIN32
using ReadHandle = void *;
#else
using ReadHandle = int;
#endif

namespace fileaccess {

// The size of the open file, or -1 with code set to the I/O code of the
// failure.
std::int64_t sizeOf(ReadHandle file, int &code);

// Reads up to size bytes at offset into buffer, without moving any file
// position another reader relies on; fewer only at the end of the file.
// The count read, or -1 with code set.
std::int64_t readAt(ReadHandle file, void *buffer, std::size_t size, std::int64_t offset, int &code);

} // namespace fileaccess

} // namespace talvino
