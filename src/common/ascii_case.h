#pragma once

namespace talvino {

// Letter case as far as ASCII goes: file extensions and drive letters are
// ASCII, and a locale's case rules (a Turkish dotless i, the Kelvin sign)
// must not make "LIED.MP3" or "c:" mean anything else. Any other character
// is left as it is.
template <typename Char>
constexpr Char asciiLower(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c;
}

} // namespace talvino
