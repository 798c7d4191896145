#pragma once

#include <string>
#include <string_view>

namespace talvino::tagtext {

// The small rules that turn what a tag holds into the text of one field,
// the same whichever tag it comes from. Plain C++: no TagLib here.

// Appends the code point as UTF-8.
void appendUtf8(std::string &out, char32_t code);

// UTF-16 code units as UTF-8: a surrogate pair as its one code point, a
// surrogate without its partner as U+FFFD.
void appendUtf16(std::string &out, std::u16string_view units);

// A text as a field holds it: every control character (C0, DEL, C1: a tab,
// a line break, a NUL left inside) made a blank, so that no word runs into
// the next, and the blanks at the end cut. Text is UTF-8.
std::string cleanText(std::string_view utf8);

// A version 1 field: its bytes up to the first NUL (what follows is junk
// another tagger left there), each decoded as Windows-1252, then cleaned
// as cleanText does.
std::string version1Text(std::string_view bytes);

// The number before any "/" ("3/12" gives "3"), without its leading zeros
// ("03" gives "3", "0" stays); blanks around it are passed over. Empty
// where the text does not start with a digit ("abc", "/12", "").
std::string numberBefore(std::string_view text);

// The year of a date ("2004", "2004-05-01T12:00"): its first four
// characters when they are digits, else empty.
std::string yearOf(std::string_view text);

// The genre of one value of a version 2 genre field, as a name: a number
// ("17") or a number in parentheses ("(17)") becomes the name of that
// genre byte; "(17)Rock", a number followed by a text, gives the text; "(RX)"
// and "(CR)" are "Remix" and "Cover"; any other text stays as it is. Empty
// for a number without a name ("(999)", "255").
std::string genreOf(std::string_view text);

// A duration as H:MM:SS, which a spreadsheet reads as a time: 205 gives
// "0:03:25", 3600 gives "1:00:00".
std::string formatDauer(unsigned seconds);

} // namespace talvino::tagtext
