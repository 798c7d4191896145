#pragma once

#include <cstddef>
#include <string_view>

namespace talvino {

// The genre names of the ID3v1 genre byte: the 80 of the original list
// (0-79) and Winamp's additions up to its 5.6 release (80-191), the list
// other tag readers show. Empty for 255 ("no genre") and every number
// beyond the list, which no reader agrees on.
std::string_view genreName(unsigned char number);

namespace id3v1 {
inline constexpr unsigned char LastGenre = 191;
// The bytes of the longest name ("Contemporary Christian").
inline constexpr std::size_t LongestGenreName = 22;
} // namespace id3v1

} // namespace talvino
