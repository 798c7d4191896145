#pragma once

#include <string_view>

namespace talvino::posix {

// A name that starts with "." is hidden, "." and ".." among them: no folder
// listing shows it. (On Windows hidden is an attribute.)
constexpr bool isHiddenName(std::string_view name)
{
    return name.starts_with('.');
}

} // namespace talvino::posix
