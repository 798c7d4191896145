#pragma once

#include "tag/tag_block.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talvino {

// The second list format, "CSV (UTF-8)", for spreadsheets that read UTF-8
// (LibreOffice, Excel outside Germany) and any CSV reader: a byte-order
// mark, a header line, one row per file; fields separated by ";", quoted
// by RFC 4180 where they hold ";", a quote, CR or LF (a quote doubled);
// every line ended by CR LF. The file's name first, in a form that gives
// its bytes back (csv_format.cpp), then the tag decoded from Windows-1252,
// its padding cut and no control character in it.
namespace csvformat {
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view Header = "Datei;Titel;Interpret;Album;Jahr;Kommentar;Titelnummer;Genre;Hinweis";
inline constexpr std::string_view LineEnd = "\r\n";
// The note of a file whose last 128 bytes do not start with "TAG".
inline constexpr std::string_view NoTagNote = "kein ID3-V1-Tag";
} // namespace csvformat

// Appends the row of the file name (its bytes as the system names it, a
// path relative to the folder listed where the list covers subfolders)
// with the tag block, CR LF included.
void appendCsvRow(std::string &text, std::string_view name, const TagBlock &block);

// The CSV list: byte-order mark and header, then rows set in any order by
// setRow (each by one thread at a time) and taken into the text in list
// order by take, so that only the rows in flight are held apart from it.
class CsvText {
public:
    // nameBytes: the bytes of all rows' names together. The text's room is
    // set aside for the longest rows these can give, so that it never moves
    // while it grows (a copy would hold the list twice); room never written
    // takes no memory.
    explicit CsvText(std::size_t rows = 0, std::size_t nameBytes = 0);

    void setRow(std::size_t row, std::string_view name, const TagBlock &block);
    // Moves row into the text; a row never set (its file left out) adds
    // nothing.
    void take(std::size_t row);

    const std::string &bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::vector<std::string> rows_;
};

} // namespace talvino
