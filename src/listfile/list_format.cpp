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

} // namespace talvino
