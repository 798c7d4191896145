/*
 * Turns raw tag text into field strings: encodes it as UTF-8, blanks control characters, and picks
 * out numbers, years, genre names and durations. No function keeps state, so they can be called in
 * any order. version1Text and appendUtf16 both build their output with appendUtf8, and
 * version1Text then passes its result through cleanText. The number, year and genre functions pass
 * over blanks only, so a leading tab or line break counts as text unless cleanText has run first.
 */
#include "tags/tag_text.h"

#include "common/windows1252.h"
#include "tag/genre_names.h"

#include <cstdio>

namespace talvino::tagtext {

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        // U+00E9 gives 0xC3 (0xC0 with the top bits, 3) and 0xA9 (0x80 with the low six bits,
        // 0x29).
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void appendUtf16(std::string &out, std::u16string_view units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            appendUtf8(out, unit);
        } else if (unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            // Only the lone surrogate is used up; the unit after it is decoded on its own in the
            // next round.
            appendUtf8(out, U'\uFFFD');
        }
    }
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string cleanText(std::string_view utf8)
{
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F) {
            text += ' ';
        } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80
                   && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            // U+0080-U+009F, the C1 controls.
            text += ' ';
            // Both bytes of the control character become one blank; a continuation byte left
            // behind would be invalid UTF-8.
            ++i;
        } else {
            text += char(byte);
        }
    }
    // Blanks at the start stay.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string version1Text(std::string_view bytes)
{
    // Without a NUL, find gives npos and substr keeps the whole field.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    // No Windows-1252 character needs more than three bytes in UTF-8; the euro sign takes all
    // three.
    text.reserve(bytes.size() * 3);
    for (const char byte : bytes)
        appendUtf8(text, windows1252ToUtf16(static_cast<unsigned char>(byte)));
    return cleanText(text);
}

std::string numberBefore(std::string_view text)
{
    text = trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    if (end == 0)
        return {};
    std::size_t start = 0;
    // Stops one short of the end, so that "000" still gives "0".
    while (start + 1 < end && text[start] == '0')
        ++start;
    return std::string(text.substr(start, end - start));
}

std::string yearOf(std::string_view text)
{
    text = trimmed(text);
    if (text.size() < 4)
        return {};
    for (std::size_t i = 0; i < 4; ++i)
        if (!isDigit(text[i]))
            return {};
    return std::string(text.substr(0, 4));
}

namespace {

// The name of a genre number written as text; empty when it has none.
std::string genreOfNumber(std::string_view digits)
{
    // Three digits at most keep the sum below 1000, so it cannot overflow however long the text
    // is.
    if (digits.empty() || digits.size() > 3)
        return {};
    unsigned number = 0;
    for (const char c : digits) {
        if (!isDigit(c))
            return {};
        number = number * 10 + unsigned(c - '0');
    }
    // Checked before the cast, which would otherwise wrap 256 round to genre 0.
    return number <= 255 ? std::string(genreName(static_cast<unsigned char>(number))) : std::string();
}

} // namespace

std::string genreOf(std::string_view text)
{
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '(') {
        const std::size_t close = text.find(')');
        if (close != std::string_view::npos) {
            // For "(17)Rock", close is 3, so inside is "17" and after is "Rock". Without a closing
            // parenthesis the text is handled as plain text below.
            const std::string_view inside = text.substr(1, close - 1);
            const std::string_view after = trimmed(text.substr(close + 1));
            if (!after.empty())
                return std::string(after);
            if (inside == "RX")
                return "Remix";
            if (inside == "CR")
                return "Cover";
            return genreOfNumber(inside);
        }
    }
    bool digits = !text.empty();
    for (const char c : text)
        digits = digits && isDigit(c);
    if (digits)
        return genreOfNumber(text);
    return std::string(text);
}

std::string formatDauer(unsigned seconds)
{
    // Room enough for a 32-bit count: its largest value gives "1193046:28:15", 13 characters and
    // the NUL.
    char text[24];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

} // namespace talvino::tagtext
