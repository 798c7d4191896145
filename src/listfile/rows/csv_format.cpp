#include "listfile/rows/list_format.h"

#include "common/utf8.h"
#include "common/windows1252.h"
#include "tag/genre_names.h"

#include <vector>

namespace talvino {

namespace {

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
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

// C0, DEL and C1: what a cell must not hold.
bool isControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// A tag field as text: trailing blanks and NULs cut (the padding of the
// fixed width), each byte decoded as Windows-1252, a control character left
// inside (a NUL, a tab, a line break) made a blank so that no word runs
// into the next, and the blanks that leaves at the end cut too.
std::string tagText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const char16_t code = windows1252ToUtf16(static_cast<unsigned char>(byte));
        appendUtf8(text, isControl(code) ? u' ' : code);
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A file name as text that gives its bytes back. UTF-8 is kept, CR, LF and
// TAB too (the quotes of a field hold them). Each byte of what a cell
// cannot show, or a reader could not tell apart, is written "%" and two
// upper-case hex digits: a byte that is not UTF-8 (an old Latin-1 name),
// every other control character (C0, DEL, C1) and "%" itself; so is an
// apostrophe at the start, which would read as the formula guard below.
// Percent-decoding the cell (after that guard) gives the name's bytes
// again, and distinct names never share a cell. "\" is never escaped: it
// is the separator of a Windows path and a plain byte of a POSIX name.
std::string nameText(std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const auto escape = [](std::string &text, std::string_view raw) {
        for (const char byte : raw) {
            const auto value = static_cast<unsigned char>(byte);
            text += '%';
            text += Hex[value >> 4];
            text += Hex[value & 0xF];
        }
    };
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(bytes, i);
        const std::size_t length = sequence.length == 0 ? 1 : sequence.length;
        const std::string_view raw = bytes.substr(i, length);
        const char32_t code = sequence.code;
        const bool keptControl = code == U'\r' || code == U'\n' || code == U'\t';
        if (sequence.length == 0 || (isControl(code) && !keptControl) || code == U'%' || (i == 0 && code == U'\''))
            escape(text, raw);
        else
            text.append(raw);
        i += length;
    }
    return text;
}

// A field as a cell. What a spreadsheet would take for a formula (a first
// "=", "+", "-" or "@", as OWASP lists them) gets an apostrophe before it,
// which Excel and Calc read as "text follows" and a CSV reader keeps
// visibly; a field with ";", a quote, CR or LF is quoted, quotes doubled.
void appendField(std::string &out, std::string_view text)
{
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    const bool quoted = text.find_first_of(";\"\r\n") != std::string_view::npos;
    if (quoted)
        out += '"';
    if (formula)
        out += '\'';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    if (quoted)
        out += '"';
}

// The room a row can take at most, apart from its name. Each tag byte
// becomes at most three (a Windows-1252 letter outside Latin-1, such as
// "€"; a quote doubled is two); each field may get two quotes and an
// apostrophe; then the track's digits, the genre's name, the note, the
// separators and the line end.
namespace rowroom {
using namespace id3v1;
inline constexpr std::size_t Fields = 9; // the header's names
inline constexpr std::size_t TagBytes = TitelWidth + InterpretWidth + AlbumWidth + JahrWidth + KommentarWidth;
inline constexpr std::size_t PerTagByte = 3;
inline constexpr std::size_t PerField = 3; // two quotes, one apostrophe
inline constexpr std::size_t TrackDigits = 3; // up to 255
inline constexpr std::size_t Row = PerTagByte * TagBytes + PerField * Fields + TrackDigits + LongestGenreName
                                   + csvformat::NoTagNote.size() + (Fields - 1) + csvformat::LineEnd.size();
static_assert(Row == 449);
// A name's byte becomes at most three: "%XX" for a byte it escapes.
inline constexpr std::size_t PerNameByte = 3;
} // namespace rowroom

// The CSV's text: rows are made apart, each in a string of its own, and
// taken into the text in list order, so that only the rows in flight are
// held beside it.
//
// The text's room is set aside at once for the longest rows these files
// can give (rowroom), so that it never moves while it grows: a move would
// hold the list twice. The room is claimed, not used: Linux gives a page
// only once it is written, so the list costs what it holds. Windows counts
// the whole room against its commit limit from the start (about 450 bytes a
// row and three a name's byte: some 500 MB for a million files), which a
// system with a page file grants without using it.
class CsvRows final : public ListRows {
public:
    CsvRows(std::size_t rows, std::size_t nameBytes)
        : rows_(rows)
    {
        bytes_.reserve(csvformat::ByteOrderMark.size() + csvformat::Header.size() + csvformat::LineEnd.size()
                       + rows * rowroom::Row + rowroom::PerNameByte * nameBytes);
        bytes_.append(csvformat::ByteOrderMark);
        bytes_.append(csvformat::Header);
        bytes_.append(csvformat::LineEnd);
    }

    void setRow(std::size_t row, std::string_view name, const FileRecord &record) override
    {
        appendRow(rows_[row], name, record.block);
    }

    void take(std::size_t row, bool) override
    {
        // A row never set (its file left out) adds nothing.
        bytes_.append(rows_[row]);
        std::string().swap(rows_[row]);
    }

    std::string takeBytes() override { return std::move(bytes_); }

private:
    // Appends the row of the file name with the tag block, CR LF included.
    static void appendRow(std::string &text, std::string_view name, const TagBlock &block);

    std::string bytes_;
    std::vector<std::string> rows_;
};

void CsvRows::appendRow(std::string &text, std::string_view name, const TagBlock &block)
{
    using namespace id3v1;
    const auto field = [&block](std::size_t offset, std::size_t width) {
        return tagText(std::string_view(reinterpret_cast<const char *>(block.data()) + offset, width));
    };
    appendField(text, nameText(name));
    if (!hasTagMarker(block)) {
        // Nothing is cut from bytes that are no tag: they are audio.
        text += ";;;;;;;;";
        text += csvformat::NoTagNote;
        text += csvformat::LineEnd;
        return;
    }
    const unsigned char track = trackNumber(block);
    for (const auto &[offset, width] : {std::pair{TitelOffset, TitelWidth},
                                        {InterpretOffset, InterpretWidth},
                                        {AlbumOffset, AlbumWidth},
                                        {JahrOffset, JahrWidth},
                                        {KommentarOffset, track != 0 ? ShortKommentarWidth : KommentarWidth}}) {
        text += ';';
        appendField(text, field(offset, width));
    }
    text += ';';
    if (track != 0)
        text += std::to_string(track);
    text += ';';
    appendField(text, genreName(genreNumber(block)));
    text += ';'; // no note
    text += csvformat::LineEnd;
}

} // namespace

std::unique_ptr<ListRows> makeCsvRows(std::size_t rows, std::size_t nameBytes)
{
    return std::make_unique<CsvRows>(rows, nameBytes);
}

} // namespace talvino
