#pragma once

#include "common/ascii_case.h"

#include <cstddef>
#include <string_view>

namespace talvino {

// The rule that makes a file an MP3 file: its name ends in ".mp3", in any
// letter case. Names come as bytes, and on Windows as the UTF-16 the system
// gives; both are checked by this one rule.
template <typename Char>
constexpr bool hasMp3Extension(std::basic_string_view<Char> name)
{
    constexpr Char extension[] = {Char('.'), Char('m'), Char('p'), Char('3')};
    constexpr std::size_t size = sizeof extension / sizeof extension[0];
    if (name.size() < size)
        return false;
    name.remove_prefix(name.size() - size);
    for (std::size_t i = 0; i < size; ++i)
        if (asciiLower(name[i]) != extension[i])
            return false;
    return true;
}

// A std::string, a std::wstring or a literal converts to a view but gives
// the template no character type to deduce.
constexpr bool hasMp3Extension(std::string_view name)
{
    return hasMp3Extension<char>(name);
}

constexpr bool hasMp3Extension(std::wstring_view name)
{
    return hasMp3Extension<wchar_t>(name);
}

static_assert(hasMp3Extension("Lied.Mp3") && hasMp3Extension(L"LIED.MP3") && !hasMp3Extension(".mp")
              && !hasMp3Extension("lied.mp3 ") && !hasMp3Extension(L"lied.mp4"));

} // namespace talvino
