#include "listfile/list_format.h"

#include <algorithm>

namespace talvino {

std::size_t ListText::sizeFor(std::size_t lines)
{
    using namespace listformat;
    return Header.size() + LineEnd.size() + lines * (LineSize + LineEnd.size());
}

ListText::ListText(std::size_t expectedLines)
{
    bytes_.reserve(sizeFor(expectedLines));
    bytes_ += listformat::Header;
    bytes_ += listformat::LineEnd;
}

ListText ListText::withRows(std::size_t rows)
{
    ListText list(rows);
    list.bytes_.resize(sizeFor(rows), ' ');
    return list;
}

namespace {

// The offset of row's line in the list text.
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

template <class Field>
const char *takeField(const char *at, Field &field)
{
    field.assign(std::string_view(at, Field::capacity));
    return at + Field::capacity + 1;
}

} // namespace

void ListText::setLine(std::size_t row, const TIdentDaten &fields)
{
    // Fields of a read tag are always at full width, so each line keeps its
    // place; the same bytes addLine appends.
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

TIdentDaten ListText::fields(std::size_t row) const
{
    TIdentDaten fields;
    const char *at = bytes_.data() + lineOffset(row);
    at = takeField(at, fields.Titel);
    at = takeField(at, fields.Interpret);
    at = takeField(at, fields.Album);
    at = takeField(at, fields.Jahr);
    takeField(at, fields.Kommentar);
    return fields;
}

void ListText::addLine(const TIdentDaten &fields)
{
    bytes_ += fields.Titel.view();
    bytes_ += ';';
    bytes_ += fields.Interpret.view();
    bytes_ += ';';
    bytes_ += fields.Album.view();
    bytes_ += ';';
    bytes_ += fields.Jahr.view();
    bytes_ += ';';
    bytes_ += fields.Kommentar.view();
    bytes_ += listformat::LineEnd;
}

} // namespace talvino
