#pragma once

#include <string>
#include <string_view>

namespace talvino {

// Tags hold Windows-1252 text. The screen gets it through this table, the
// same on every system and with every Qt, built with ICU or without: bytes
// 0x80-0x9F as Windows-1252 has them, the five bytes it leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) as the C1 control of the same number, as
// Windows' own conversion and ICU give them; every other byte as itself.
// Every character is in the Basic Multilingual Plane: one UTF-16 unit each.
char16_t windows1252ToUtf16(unsigned char byte);

// The bytes as UTF-16, one unit per byte.
std::u16string windows1252ToUtf16(std::string_view bytes);

} // namespace talvino
