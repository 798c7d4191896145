#include "listfile/list_format.h"

#include <algorithm>

namespace talvino {

namespace {

// The offset of row's line in the list text; for the row after the last,
// the size of the list.
std::size_t lineOffset(std::size_t row)
{
    using namespace listformat;
    return Header.size() + LineEnd.size() + row * (LineSize + LineEnd.size());
}

template <class Field>
char *putField(char *at, const Field &field)
{
    const std::string_view bytes = field.view();
    return std::copy(bytes.begin(), bytes.end(), at);
}

} // namespace

ListText::ListText(std::size_t rows)
    : bytes_(lineOffset(rows), ' ')
{
    const std::string_view head = listformat::Header;
    std::copy(head.begin(), head.end(), bytes_.begin());
    std::copy(listformat::LineEnd.begin(), listformat::LineEnd.end(), bytes_.begin() + head.size());
}

void ListText::setLine(std::size_t row, const TIdentDaten &fields)
{
    // Fields of a read tag are always at full width, so each line keeps its
    // place.
    char *at = bytes_.data() + lineOffset(row);
    at = putField(at, fields.Titel);
    *at++ = ';';
    at = putField(at, fields.Interpret);
    *at++ = ';';
    at = putField(at, fields.Album);
    *at++ = ';';
    at = putField(at, fields.Jahr);
    *at++ = ';';
    at = putField(at, fields.Kommentar);
    std::copy(listformat::LineEnd.begin(), listformat::LineEnd.end(), at);
}

void ListText::dropLines(const std::vector<std::size_t> &rows)
{
    // Every line has the same length: the kept ones move up in place.
    const std::size_t lineSize = listformat::LineSize + listformat::LineEnd.size();
    const std::size_t lines = (bytes_.size() - lineOffset(0)) / lineSize;
    std::size_t to = lineOffset(0);
    std::size_t dropped = 0;
    for (std::size_t row = 0; row < lines; ++row) {
        if (dropped < rows.size() && rows[dropped] == row) {
            ++dropped;
            continue;
        }
        const std::size_t from = lineOffset(row);
        if (from != to)
            std::copy_n(bytes_.begin() + std::ptrdiff_t(from), lineSize, bytes_.begin() + std::ptrdiff_t(to));
        to += lineSize;
    }
    bytes_.resize(to);
}

} // namespace talvino
