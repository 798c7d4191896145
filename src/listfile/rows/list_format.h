#pragma once

#include "tag/file_record.h"
#include "tag/ident_daten.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace talvino {

// The formats a list is written in; the one name for them everywhere.
enum class ListFormat {
    fixedWidth, // the list, offered as "Comma Separated Values": the default
    csv, // "CSV (UTF-8)", for spreadsheets that read UTF-8
};

// The fixed-width list (fixed_width_format.cpp): a header line, then one
// 128-byte line per file, the five fields at full width joined by ";",
// unquoted and untrimmed, the bytes as the file holds them. Every line, the
// last included, ends with CR LF. No byte-order mark.
namespace listformat {
inline constexpr std::string_view Header = "Titel;Interpret;Album;Jahr;Kommentar";
inline constexpr std::string_view LineEnd = "\r\n";
inline constexpr std::size_t SeparatorSize = 1; // ";" between two fields
inline constexpr std::size_t LineSize = id3v1::TitelWidth + id3v1::InterpretWidth + id3v1::AlbumWidth + id3v1::JahrWidth
                                        + id3v1::KommentarWidth + 4 * SeparatorSize;
static_assert(LineSize == 128, "a list line is 128 bytes");
} // namespace listformat

// The CSV (csv_format.cpp), for LibreOffice, Excel outside Germany and any
// CSV reader: a byte-order mark, a header line, one row per file; fields
// separated by ";", quoted by RFC 4180 where they hold ";", a quote, CR or
// LF (a quote doubled); every line ended by CR LF. The file's name first,
// in a form that gives its bytes back (csv_format.cpp), then its best tags
// (tags/best_tags.h): each field from the first tag that holds it, in the
// order ID3v2, APE, ID3v1, as UTF-8; the length as H:MM:SS and the bit
// rate in kbit/s; which tags the file holds, and a note.
namespace csvformat {
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view Header = "Datei;Titel;Interpret;Album;Jahr;Kommentar;Titelnummer;Genre;"
                                           "Albuminterpret;CD;Dauer;Bitrate;Tag;Hinweis";
inline constexpr std::string_view LineEnd = "\r\n";
} // namespace csvformat

// The rows of one list in one format: what both texts implement, and all
// that the export knows of a format.
class ListRows {
public:
    virtual ~ListRows() = default;

    // What the format reads of each file beyond its tail block and size,
    // run by the file step while the file is open; empty: nothing more.
    virtual DetailReader detailReader() const { return {}; }

    // Whether the file holds none of the tags the format reads (the list:
    // version 1; the CSV: any), which the programs count. Any thread.
    virtual bool withoutTag(const FileRecord &record) const { return !hasTagMarker(record.block); }

    // Makes row's text from its file's record. name is the file's name as
    // the system gives its bytes (for a tree, its path below the folder
    // listed). Rows come in any order, each from one thread at a time.
    virtual void setRow(std::size_t row, std::string_view name, const FileRecord &record) = 0;

    // The bytes row's text holds until it is taken (beside the list), once
    // it is set; on the thread that set it, or once it is done on the one
    // that takes it.
    virtual std::size_t heldBytes(std::size_t /*row*/) const { return 0; }

    // Row is done: called for every row in list order, on one thread,
    // after its setRow; leftOut where its file could not be read and the
    // list goes on without it, which gives it no line.
    virtual void take(std::size_t row, bool leftOut) = 0;

    // The list's bytes, once every row is taken; the rows are spent.
    virtual std::string takeBytes() = 0;
};

// The rows of a list of rows files in format. nameBytes: the bytes of all
// rows' names together, by which a format that shows them sets aside room.
std::unique_ptr<ListRows> makeListRows(ListFormat format, std::size_t rows, std::size_t nameBytes);

// Each format's own rows; makeListRows chooses between them.
std::unique_ptr<ListRows> makeFixedWidthRows(std::size_t rows);
std::unique_ptr<ListRows> makeCsvRows(std::size_t rows, std::size_t nameBytes);

} // namespace talvino
