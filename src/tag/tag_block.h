#pragma once

#include "tag/ident_daten.h"

#include <array>
#include <cstddef>

namespace talvino {

// The ID3v1 tail: the last 128 bytes of a file. Offsets count from its start.
namespace id3v1 {
inline constexpr std::size_t BlockSize = 128;
inline constexpr std::size_t MarkerSize = 3; // "TAG", which is not examined
inline constexpr std::size_t GenreSize = 1; // the last byte, which is not used
inline constexpr std::size_t TitelOffset = MarkerSize;
inline constexpr std::size_t InterpretOffset = TitelOffset + TitelWidth;
inline constexpr std::size_t AlbumOffset = InterpretOffset + InterpretWidth;
inline constexpr std::size_t JahrOffset = AlbumOffset + AlbumWidth;
inline constexpr std::size_t KommentarOffset = JahrOffset + JahrWidth;
static_assert(KommentarOffset + KommentarWidth + GenreSize == BlockSize, "the fields fill the block");
} // namespace id3v1

using TagBlock = std::array<unsigned char, id3v1::BlockSize>;

// Cuts the five fields out of a tail block, each at its full width, without
// looking for a marker, trimming or converting anything.
TIdentDaten cutFields(const TagBlock &block);

} // namespace talvino
