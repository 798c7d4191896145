#pragma once

#include "tag/ident_daten.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace talvino {

// The ID3v1 tail: the last 128 bytes of a file. Offsets count from its start.
namespace id3v1 {
inline constexpr std::size_t BlockSize = 128;
inline constexpr std::size_t MarkerSize = 3; // "TAG": the list of the fields leaves it unexamined
inline constexpr std::size_t GenreSize = 1; // the last byte: a number, see genreName
inline constexpr std::size_t TitelOffset = MarkerSize;
inline constexpr std::size_t InterpretOffset = TitelOffset + TitelWidth;
inline constexpr std::size_t AlbumOffset = InterpretOffset + InterpretWidth;
inline constexpr std::size_t JahrOffset = AlbumOffset + AlbumWidth;
inline constexpr std::size_t KommentarOffset = JahrOffset + JahrWidth;
inline constexpr std::size_t GenreOffset = KommentarOffset + KommentarWidth;
static_assert(GenreOffset + GenreSize == BlockSize, "the fields fill the block");
// Version 1.1 keeps a track number in the comment's last byte, after a NUL;
// the comment is then two bytes shorter.
inline constexpr std::size_t TrackOffset = GenreOffset - 1;
inline constexpr std::size_t ShortKommentarWidth = KommentarWidth - 2;
} // namespace id3v1

using TagBlock = std::array<unsigned char, id3v1::BlockSize>;

// Cuts the five fields out of a tail block, each at its full width, without
// looking for a marker, trimming or converting anything.
inline TIdentDaten cutFields(const TagBlock &block)
{
    using namespace id3v1;
    const auto field = [&block](std::size_t offset, std::size_t width) {
        return std::string_view(reinterpret_cast<const char *>(block.data()) + offset, width);
    };
    TIdentDaten fields;
    fields.Titel.assign(field(TitelOffset, TitelWidth));
    fields.Interpret.assign(field(InterpretOffset, InterpretWidth));
    fields.Album.assign(field(AlbumOffset, AlbumWidth));
    fields.Jahr.assign(field(JahrOffset, JahrWidth));
    fields.Kommentar.assign(field(KommentarOffset, KommentarWidth));
    return fields;
}

// Whether the block starts with the marker "TAG", that is, whether the file
// has a version 1 tag at all.
inline bool hasTagMarker(const TagBlock &block)
{
    return block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
}

// The track number of a version 1.1 tag (byte 125 NUL, byte 126 not), else
// 0: no track.
inline unsigned char trackNumber(const TagBlock &block)
{
    return block[id3v1::TrackOffset - 1] == 0 ? block[id3v1::TrackOffset] : 0;
}

// The genre byte; 255 stands for none.
inline unsigned char genreNumber(const TagBlock &block)
{
    return block[id3v1::GenreOffset];
}

} // namespace talvino
