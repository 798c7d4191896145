#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvino {

// Names on POSIX are bytes, mostly but not always UTF-8 (an old Latin-1
// name). Only Unicode's well-formed sequences count as UTF-8: no overlong
// form, no surrogate, nothing above U+10FFFF.

// A code point and the bytes it took; length 0 where no well-formed
// sequence starts.
struct Utf8Sequence {
    char32_t code = 0;
    std::size_t length = 0;
};

// The well-formed sequence that starts at bytes[i], i < bytes.size().
Utf8Sequence utf8SequenceAt(std::string_view bytes, std::size_t i);

// bytes as UTF-16 in text, whose storage is reused. Each byte that does
// not start a well-formed sequence becomes one U+FFFD and the next byte is
// read afresh: a Latin-1 name keeps every letter after its bad bytes.
void utf8ToUtf16(std::string_view bytes, std::u16string &text);

} // namespace talvino
