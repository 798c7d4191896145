/*
 * Decodes Windows-1252 to UTF-16, the string form calling the single-byte form for each byte.
 */
#include "common/windows1252.h"

#include <array>

namespace talvino {

namespace {

// 0x80-0x9F; all other bytes are their own code point.
constexpr std::array<char16_t, 32> HighBytes{
        u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
        u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
        u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
        u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

} // namespace

char16_t windows1252ToUtf16(unsigned char byte)
{
    // Byte 0x80 is index 0 and 0x9F index 31, so the range test keeps the lookup inside the table;
    // 0xE4 passes through as U+00E4.
    return byte >= 0x80 && byte < 0xA0 ? HighBytes[byte - 0x80] : char16_t(byte);
}

std::u16string windows1252ToUtf16(std::string_view bytes)
{
    // Sized up front, so the loop writes by index without growing the text.
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = windows1252ToUtf16(static_cast<unsigned char>(bytes[i]));
    return text;
}

} // namespace talvino
