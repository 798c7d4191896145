#pragma once

#include "tags/file_access.h"

#include <optional>
#include <string>
#include <string_view>

namespace talvino {

// The fields of one file taken from its best tags: each from the first tag
// that holds it, in the order ID3v2 (2.2, 2.3, 2.4), APE, ID3v1. Every text
// is UTF-8, its control characters made blanks and its trailing blanks cut;
// empty where no tag holds the field.
struct BestTags {
    std::string Titel;
    std::string Interpret;
    std::string Album;
    std::string Jahr; // four digits from version 2 or APE; version 1's field as it stands
    std::string Kommentar; // version 2: the comment without a description, else the first
    std::string Titelnummer; // the number before any "/", no leading zeros
    std::string Genre; // the name; several version 2 genres joined by " / "
    std::string Albuminterpret;
    std::string CD; // the number before any "/"
    // Of the MPEG audio, when the file holds any: the length in whole
    // seconds (rounded) and the average bit rate in kbit/s.
    std::optional<unsigned> Dauer;
    std::optional<unsigned> Bitrate;
    // The tags the file holds, in the merge order, comma-separated
    // ("ID3v2.3, ID3v1.1", "APE, ID3v1"); empty for none.
    std::string Tag;
    // besttags::NoTag for a file without any tag, the damaged tag's
    // note (see damagedNote), else empty.
    std::string Hinweis;

    friend bool operator==(const BestTags &, const BestTags &) = default;
};

namespace besttags {
inline constexpr std::string_view NoTag = "kein Tag";
// "ID3v2.3-Tag beschädigt": a tag is named so where it is cut short by the
// end of the file, its header cannot be read or a frame runs past its end;
// what could be read of it and of the other tags is kept.
std::string damagedNote(std::string_view tagName);
} // namespace besttags

// Reads the best tags of the MP3 file open for reading as file (a regular
// file: the caller checks that, as the list's reader does), which the
// caller keeps open and closes; TagLib parses them through reads at offsets
// of that file only, and never writes. The version 1 tag is read by the
// program's own reader (Windows-1252, as the default list reads it, cut at
// its first NUL). All the file's tag data is freed before it returns;
// pictures are never copied out. Throws EInOutError when a read of the file
// fails. Many threads may read different files at once.
BestTags readBestTags(ReadHandle file);

// H:MM:SS, which a spreadsheet reads as a time (205 gives "0:03:25").
std::string formatDauer(unsigned seconds);

} // namespace talvino
