/*
 * Bounds the count by the files first, so fewer than 32 files return 1 without counting
 * descriptors.
 */
#include "listfile/reader_count.h"

#include <algorithm>

namespace talvino {

std::size_t readerCountFor(std::size_t files)
{
    std::size_t count = std::min(readers::InFlight, files / readers::FilesPerReader);
    if (count <= 1)
        return 1;
    const std::size_t free = freeDescriptors();
    // Compared first because the unsigned subtraction would wrap; 20 free leave 4.
    const std::size_t usable = free > readers::SpareDescriptors ? free - readers::SpareDescriptors : 0;
    return std::max<std::size_t>(1, std::min(count, usable));
}

} // namespace talvino
