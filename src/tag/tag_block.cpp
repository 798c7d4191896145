/*
 * Reads values out of a 128-byte tail block purely by fixed offsets. Only hasTagMarker() tests for
 * a tag, so without it the other functions return whatever bytes lie there.
 */
#include "tag/tag_block.h"

#include <string_view>

namespace talvino {

namespace {
std::string_view field(const TagBlock &block, std::size_t offset, std::size_t width)
{
    return {reinterpret_cast<const char *>(block.data()) + offset, width};
}
} // namespace

TIdentDaten cutFields(const TagBlock &block)
{
    using namespace id3v1;
    TIdentDaten fields;
    fields.Titel.assign(field(block, TitelOffset, TitelWidth));
    fields.Interpret.assign(field(block, InterpretOffset, InterpretWidth));
    fields.Album.assign(field(block, AlbumOffset, AlbumWidth));
    fields.Jahr.assign(field(block, JahrOffset, JahrWidth));
    fields.Kommentar.assign(field(block, KommentarOffset, KommentarWidth));
    return fields;
}

bool hasTagMarker(const TagBlock &block)
{
    return block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
}

unsigned char trackNumber(const TagBlock &block)
{
    // A comment padded with blanks has 32 at byte 125, so its last character is not taken for a
    // track.
    return block[id3v1::TrackOffset - 1] == 0 ? block[id3v1::TrackOffset] : 0;
}

unsigned char genreNumber(const TagBlock &block)
{
    return block[id3v1::GenreOffset];
}

} // namespace talvino
