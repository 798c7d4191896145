#include "listfile/reader_count.h"

namespace talvino {

std::size_t freeDescriptors()
{
    // Windows has no small per-process limit on open handles: every reader
    // the export may start can have its file open.
    return readers::InFlight + readers::SpareDescriptors;
}

} // namespace talvino
