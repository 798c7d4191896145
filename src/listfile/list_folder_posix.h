#pragma once

#include "common/descriptor_posix.h"
#include "listfile/list_target.h"

#include <random>
#include <string>
#include <string_view>

namespace talvino {

// The folder of a list, and how to name files in it: by full path where
// that fits within PATH_MAX, else relative to the folder opened once, so
// that a list whose name is near that length still gets its temporary
// file. The full path costs no descriptor, which counts under a small
// descriptor limit.
class ListFolder {
public:
    // Throws EFCreateError when the folder must be opened and cannot be.
    explicit ListFolder(const ListTarget &target);

    int at() const { return held_.get() >= 0 ? held_.get() : AT_FDCWD; }
    // name within the folder, as the calls relative to at() take it.
    std::string name(const std::string &name) const { return prefix_ + name; }
    // The folder itself, relative to at().
    std::string self() const { return prefix_.empty() ? std::string(".") : prefix_; }
    // The list's own name in the folder.
    const std::string &base() const { return base_; }

    // Another hidden name beside the list, random, and short enough for any
    // name the list may have; relative to at().
    std::string temporaryName();
    // Whether name, one name in the folder, is one temporaryName gives.
    bool isTemporaryName(std::string_view name) const;

private:
    static constexpr std::size_t TemporaryNameExtra = 10; // "." and ".%08x"
    posix::Descriptor held_;
    std::string prefix_;
    std::string base_;
    std::random_device random_;
};

} // namespace talvino
