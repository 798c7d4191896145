#include "common/utf8.h"

namespace talvino {

Utf8Sequence utf8SequenceAt(std::string_view bytes, std::size_t i)
{
    // Past the end reads as 0, which continues no sequence.
    const auto at = [&](std::size_t k) { return i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u; };
    const auto tail = [&](std::size_t k) { return at(k) >= 0x80 && at(k) <= 0xBF; };
    const unsigned lead = at(0);
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (!tail(1))
            return {};
        return {(char32_t(lead & 0x1F) << 6) | (at(1) & 0x3F), 2};
    }
    // The second byte's range shuts out the overlong forms (after E0 and
    // F0), the surrogates (after ED) and what lies above U+10FFFF (after F4).
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = at(1);
        const bool ok = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                        : lead == 0xED ? second >= 0x80 && second <= 0x9F
                                       : tail(1);
        if (!ok || !tail(2))
            return {};
        return {(char32_t(lead & 0x0F) << 12) | (char32_t(second & 0x3F) << 6) | (at(2) & 0x3F), 3};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = at(1);
        const bool ok = lead == 0xF0   ? second >= 0x90 && second <= 0xBF
                        : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                       : tail(1);
        if (!ok || !tail(2) || !tail(3))
            return {};
        return {(char32_t(lead & 0x07) << 18) | (char32_t(second & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6)
                        | (at(3) & 0x3F),
                4};
    }
    return {}; // a continuation byte, C0, C1 or F5 to FF
}

void utf8ToUtf16(std::string_view bytes, std::u16string &text)
{
    // Never more units than bytes: four bytes make two units, fewer one.
    text.resize(bytes.size());
    char16_t *out = text.data();
    for (std::size_t i = 0; i < bytes.size();) {
        // Most names are ASCII: those bytes need no table.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            *out++ = char16_t(static_cast<unsigned char>(bytes[i++]));
            continue;
        }
        const Utf8Sequence sequence = utf8SequenceAt(bytes, i);
        if (sequence.length == 0) {
            *out++ = u'\uFFFD';
            ++i;
            continue;
        }
        if (sequence.code >= 0x10000) {
            const char32_t above = sequence.code - 0x10000;
            *out++ = char16_t(0xD800 + (above >> 10));
            *out++ = char16_t(0xDC00 + (above & 0x3FF));
        } else {
            *out++ = char16_t(sequence.code);
        }
        i += sequence.length;
    }
    text.resize(std::size_t(out - text.data()));
}

} // namespace talvino
