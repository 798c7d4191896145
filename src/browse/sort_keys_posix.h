#pragma once

#include <unicode/ucol.h>

#include <cstddef>
#include <string>
#include <vector>

namespace talvino::posix {

// The collator's sort key of each name, NUL-terminated: two names compare
// as their keys do, byte by byte. Each key is built once, on every core for
// a large folder. Without a collator every key is empty.
class SortKeys {
public:
    SortKeys(const UCollator *collator, const std::vector<std::string> &names);
    SortKeys(const SortKeys &) = delete;
    SortKeys &operator=(const SortKeys &) = delete;

    const char *operator[](std::size_t i) const { return keys_[i]; }

    // The keys of a run of names, one after the other.
    struct Block {
        std::vector<char> bytes;
        std::vector<std::size_t> offsets;
    };

private:
    std::vector<Block> blocks_;
    std::vector<const char *> keys_;
};

} // namespace talvino::posix
