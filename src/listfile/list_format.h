#pragma once

#include "tag/ident_daten.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace talvino {

// The list file: a header line, then one 128-byte line per file, the five
// fields at full width joined by ";", unquoted and untrimmed. Every line,
// the last included, ends with CR LF. No byte-order mark.
namespace listformat {
inline constexpr std::string_view Header = "Titel;Interpret;Album;Jahr;Kommentar";
inline constexpr std::string_view LineEnd = "\r\n";
inline constexpr std::size_t SeparatorSize = 1;  // ";" between two fields
inline constexpr std::size_t LineSize = id3v1::TitelWidth + id3v1::InterpretWidth + id3v1::AlbumWidth + id3v1::JahrWidth
    + id3v1::KommentarWidth + 4 * SeparatorSize;
static_assert(LineSize == 128, "a list line is 128 bytes");
} // namespace listformat

// The list text as it grows: the header first, then one line per tag.
class ListText {
public:
    // expectedLines only sizes the buffer once.
    explicit ListText(std::size_t expectedLines = 0);

    void addLine(const TIdentDaten &fields);

    // A list of rows lines, filled in any order by setLine,
    // each row by one thread at a time; rows not set hold spaces.
    static ListText withRows(std::size_t rows);
    void setLine(std::size_t row, const TIdentDaten &fields);
    // The fields of a line that setLine or addLine wrote.
    TIdentDaten fields(std::size_t row) const;

    const std::string &bytes() const { return bytes_; }

    // The size in bytes of a list with this many file lines.
    static std::size_t sizeFor(std::size_t lines);

private:
    std::string bytes_;
};

} // namespace talvino
