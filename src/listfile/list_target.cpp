/*
 * Tells an MP3 by the last four bytes of its name, in either letter case.
 */
#include "listfile/list_target.h"

#include <string_view>

namespace talvino {

bool hasMp3Extension(const std::string &name)
{
    // Below four, size() - 4 would wrap around and substr throw.
    if (name.size() < 4)
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const std::string_view ext = std::string_view(name).substr(name.size() - 4);
    return ext[0] == '.' && lower(ext[1]) == 'm' && lower(ext[2]) == 'p' && ext[3] == '3';
}

} // namespace talvino
