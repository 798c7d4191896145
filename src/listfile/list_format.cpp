#include "listfile/list_format.h"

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
