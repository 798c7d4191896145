#include "browse/mp3_folder.h"

namespace talvino {

bool hasMp3Extension(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view ext = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 'm' && lower(ext[2]) == 'p' && ext[3] == '3';
}

bool isListedMp3Name(std::string_view name)
{
    return !name.empty() && name.front() != '.' && hasMp3Extension(name);
}

} // namespace talvino
