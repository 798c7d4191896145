#include "listfile/rows/list_format.h"

#include "common/utf8.h"
#include "tags/best_tags.h"

#include <algorithm>
#include <vector>

namespace talvino {

namespace {

// C0, DEL and C1: what a cell must not hold.
bool isControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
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
struct Cell {
    bool formula;
    bool quoted;
    std::size_t size; // the cell's bytes

    explicit Cell(std::string_view text)
        : formula(!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        , quoted(text.find_first_of(";\"\r\n") != std::string_view::npos)
        , size(text.size() + std::size_t(std::count(text.begin(), text.end(), '"')) + (quoted ? 2 : 0)
               + (formula ? 1 : 0))
    {}
};

void appendField(std::string &out, std::string_view text, const Cell &cell)
{
    if (cell.quoted)
        out += '"';
    if (cell.formula)
        out += '\'';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    if (cell.quoted)
        out += '"';
}

// What the CSV reads of a file beyond its tail: its best tags, held only
// until its row is made (the record goes with the row's read).
struct CsvDetails final : RecordDetails {
    BestTags tags;
};

// The CSV's text: rows are made apart, each in a string of its own, and
// taken into the text in list order, so that only the rows in flight are
// held beside it.
//
// A row has no longest length (a version 2 title may be any length), so no
// room is set aside for the longest rows: the text grows in pieces, each
// filled before the next is begun, and none moves once begun, so that
// growing never holds the list twice. A list that fits the first piece is
// that piece; a longer one is put together once at the end, each piece
// freed as soon as it is copied. A piece after the first is larger than the
// largest block glibc takes from its heap (32 MiB on 64 bits): it is a
// mapping of its own, which freeing gives back to the system at once, as
// Windows does with a block that large. So the text holds the list once,
// and one piece besides; nothing is claimed for rows that are not there.
class CsvRows final : public ListRows {
public:
    // Beyond glibc's largest mmap threshold (DEFAULT_MMAP_THRESHOLD_MAX).
    static constexpr std::size_t PieceSize = (std::size_t(32) << 20) + 4096;
    // What the first piece is sized by: a row of short fields, then the
    // name; a larger list goes on in further pieces.
    static constexpr std::size_t TypicalRow = 160;

    CsvRows(std::size_t rows, std::size_t nameBytes)
        : rows_(rows)
    {
        const std::size_t head = csvformat::ByteOrderMark.size() + csvformat::Header.size() + csvformat::LineEnd.size();
        const std::size_t typical = head + rows * TypicalRow + nameBytes;
        pieces_.emplace_back().reserve(std::min(typical, PieceSize));
        append(csvformat::ByteOrderMark);
        append(csvformat::Header);
        append(csvformat::LineEnd);
    }

    DetailReader detailReader() const override
    {
        return [](const OpenFile &file, const FileRecord &) -> std::unique_ptr<RecordDetails> {
            auto details = std::make_unique<CsvDetails>();
            details->tags = readBestTags(file.native());
            return details;
        };
    }

    bool withoutTag(const FileRecord &record) const override { return tagsOf(record).Tag.empty(); }

    void setRow(std::size_t row, std::string_view name, const FileRecord &record) override
    {
        appendRow(rows_[row], name, tagsOf(record));
    }

    std::size_t heldBytes(std::size_t row) const override { return rows_[row].capacity(); }

    void take(std::size_t row, bool) override
    {
        // A row never set (its file left out) adds nothing.
        append(rows_[row]);
        std::string().swap(rows_[row]);
    }

    std::string takeBytes() override
    {
        if (pieces_.size() == 1)
            return std::move(pieces_.front());
        std::size_t size = 0;
        for (const std::string &piece : pieces_)
            size += piece.size();
        std::string bytes;
        bytes.reserve(size);
        for (std::string &piece : pieces_) {
            bytes.append(piece);
            std::string().swap(piece);
        }
        pieces_.clear();
        return bytes;
    }

private:
    static const BestTags &tagsOf(const FileRecord &record)
    {
        // Every record of the list has its tags read (detailReader).
        static const BestTags none;
        const auto *details = dynamic_cast<const CsvDetails *>(record.details.get());
        return details ? details->tags : none;
    }

    // Appends text to the list: to the piece begun as far as it has room,
    // the rest to new pieces.
    void append(std::string_view text)
    {
        while (!text.empty()) {
            std::string &last = pieces_.back();
            const std::size_t room = last.capacity() - last.size();
            if (room == 0) {
                pieces_.emplace_back().reserve(PieceSize);
                continue;
            }
            const std::size_t part = std::min(room, text.size());
            last.append(text.substr(0, part));
            text.remove_prefix(part);
        }
    }

    // Appends the row of the file name with its tags, CR LF included.
    static void appendRow(std::string &text, std::string_view name, const BestTags &tags);

    std::vector<std::string> pieces_;
    std::vector<std::string> rows_;
};

void CsvRows::appendRow(std::string &text, std::string_view name, const BestTags &tags)
{
    // The tags' text is UTF-8 already, without control characters and
    // trailing blanks: only the cell's own rules are left to apply.
    const std::string file = nameText(name);
    const std::string dauer = tags.Dauer ? formatDauer(*tags.Dauer) : std::string();
    const std::string bitrate = tags.Bitrate ? std::to_string(*tags.Bitrate) : std::string();
    const std::string_view fields[] = {file,           tags.Titel,       tags.Interpret, tags.Album,          tags.Jahr,
                                       tags.Kommentar, tags.Titelnummer, tags.Genre,     tags.Albuminterpret, tags.CD,
                                       dauer,          bitrate,          tags.Tag,       tags.Hinweis};
    // The row's exact size first: the rows in flight hold what they show,
    // however long a field.
    std::size_t size = (std::size(fields) - 1) + csvformat::LineEnd.size();
    for (const std::string_view field : fields)
        size += Cell(field).size;
    text.reserve(size);
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first)
            text += ';';
        first = false;
        appendField(text, field, Cell(field));
    }
    text += csvformat::LineEnd;
}

} // namespace

std::unique_ptr<ListRows> makeCsvRows(std::size_t rows, std::size_t nameBytes)
{
    return std::make_unique<CsvRows>(rows, nameBytes);
}

} // namespace talvino
