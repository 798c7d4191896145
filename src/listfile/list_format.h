#pragma once

#include "tag/ident_daten.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talvino {

// The list file: a header line, then one 128-byte line per file, the five
// fields at full width joined by ";", unquoted and untrimmed. Every line,
// the last included, ends with CR LF. No byte-order mark.
namespace listformat {
inline constexpr std::string_view Header = "Titel;Interpret;Album;Jahr;Kommentar";
inline constexpr std::string_view LineEnd = "\r\n";
inline constexpr std::size_t SeparatorSize = 1; // ";" between two fields
inline constexpr std::size_t LineSize = id3v1::TitelWidth + id3v1::InterpretWidth + id3v1::AlbumWidth + id3v1::JahrWidth
                                        + id3v1::KommentarWidth + 4 * SeparatorSize;
static_assert(LineSize == 128, "a list line is 128 bytes");
} // namespace listformat

// The list text: the header line, then rows lines filled in any order by
// setLine, each row by one thread at a time; a row not set holds spaces.
class ListText {
public:
    explicit ListText(std::size_t rows = 0);

    void setLine(std::size_t row, const TIdentDaten &fields);

    // Takes out the lines of rows (ascending), whose files were left out.
    void dropLines(const std::vector<std::size_t> &rows);

    const std::string &bytes() const { return bytes_; }

private:
    std::string bytes_;
};

} // namespace talvino
