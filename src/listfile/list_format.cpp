#include "listfile/list_format.h"

#include <algorithm>

namespace talvino {

std::size_t TListText::SizeFor(std::size_t lines)
{
    using namespace listformat;
    return Header.size() + LineEnd.size() + lines * (LineSize + LineEnd.size());
}

TListText::TListText(std::size_t expectedLines)
{
    bytes_.reserve(SizeFor(expectedLines));
    bytes_ += listformat::Header;
    bytes_ += listformat::LineEnd;
}

TListText TListText::WithRows(std::size_t rows)
{
    TListText list(rows);
    list.bytes_.resize(SizeFor(rows), ' ');
    return list;
}

namespace {

// The offset of row's line in the list text.
std::size_t LineOffset(std::size_t row)
{
    using namespace listformat;
    return Header.size() + LineEnd.size() + row * (LineSize + LineEnd.size());
}

template <class Field>
char *PutField(char *at, const Field &field)
{
    const std::string_view bytes = field.view();
    return std::copy(bytes.begin(), bytes.end(), at);
}

template <class Field>
const char *TakeField(const char *at, Field &field)
{
    field.assign(std::string_view(at, Field::capacity));
    return at + Field::capacity + 1;
}

} // namespace

void TListText::SetLine(std::size_t row, const TIdentDaten &fields)
{
    // Fields of a read tag are always at full width, so each line keeps its
    // place; the same bytes AddLine appends.
    char *at = bytes_.data() + LineOffset(row);
    at = PutField(at, fields.Titel);
    *at++ = ';';
    at = PutField(at, fields.Interpret);
    *at++ = ';';
    at = PutField(at, fields.Album);
    *at++ = ';';
    at = PutField(at, fields.Jahr);
    *at++ = ';';
    at = PutField(at, fields.Kommentar);
    std::copy(listformat::LineEnd.begin(), listformat::LineEnd.end(), at);
}

TIdentDaten TListText::Fields(std::size_t row) const
{
    TIdentDaten fields;
    const char *at = bytes_.data() + LineOffset(row);
    at = TakeField(at, fields.Titel);
    at = TakeField(at, fields.Interpret);
    at = TakeField(at, fields.Album);
    at = TakeField(at, fields.Jahr);
    TakeField(at, fields.Kommentar);
    return fields;
}

void TListText::AddLine(const TIdentDaten &fields)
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
