#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Makes count MP3 files with a 128-byte tag in folder, unless a previous run
// left them there.
void makeMp3Folder(const std::string &folder, std::size_t count);

// The median wall time of runs calls of work, in milliseconds.
double medianMs(int runs, const std::function<void()> &work);

// Heap bytes in use and resident bytes of the process right now.
std::size_t heapInUse();
std::size_t residentBytes();

// Prints one figure with its limit and whether it is kept.
bool report(const std::string &what, double measured, double limit, const std::string &unit);

} // namespace bench
