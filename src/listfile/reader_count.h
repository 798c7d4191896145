#pragma once

#include <cstddef>

namespace talvino {

// How many tags the export reads at once. A disk that is not in the cache
// answers faster the more requests it can order; a warm cache gains nothing
// from more readers than cores, and a small folder does not pay for threads.
namespace readers {
// Enough to keep an SSD, a spinning disk's queue and a network share busy.
inline constexpr std::size_t InFlight = 32;
// Each reader after the first needs this many files of its own to be worth
// starting.
inline constexpr std::size_t FilesPerReader = 16;
// Descriptors left for the rest of the program while the readers run.
inline constexpr std::size_t SpareDescriptors = 16;
} // namespace readers

// Descriptors this process may still open: the soft limit less those open.
// 0 when that cannot be told.
std::size_t freeDescriptors();

// How many readers suit files files: at most readers::InFlight, one per
// readers::FilesPerReader files, and no more than the free descriptors allow
// beside readers::SpareDescriptors. At least 1.
std::size_t readerCountFor(std::size_t files);

} // namespace talvino
