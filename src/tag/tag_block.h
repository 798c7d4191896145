#pragma once

#include "tag/ident_daten.h"

#include <array>
#include <cstddef>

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
TIdentDaten cutFields(const TagBlock &block);

// Whether the block starts with the marker "TAG", that is, whether the file
// has a version 1 tag at all.
bool hasTagMarker(const TagBlock &block);

// The track number of a version 1.1 tag (byte 125 NUL, byte 126 not), else
// 0: no track.
unsigned char trackNumber(const TagBlock &block);

// The genre byte; 255 stands for none.
unsigned char genreNumber(const TagBlock &block);

} // namespace talvino
