#include "tag/tag_block.h"

#include <string_view>

namespace talvino {

namespace {
std::string_view Field(const TTagBlock &block, std::size_t offset, std::size_t width)
{
    return {reinterpret_cast<const char *>(block.data()) + offset, width};
}
} // namespace

TIdentDaten CutFields(const TTagBlock &block)
{
    using namespace id3v1;
    TIdentDaten fields;
    fields.Titel.assign(Field(block, TitelOffset, TitelWidth));
    fields.Interpret.assign(Field(block, InterpretOffset, InterpretWidth));
    fields.Album.assign(Field(block, AlbumOffset, AlbumWidth));
    fields.Jahr.assign(Field(block, JahrOffset, JahrWidth));
    fields.Kommentar.assign(Field(block, KommentarOffset, KommentarWidth));
    return fields;
}

} // namespace talvino
