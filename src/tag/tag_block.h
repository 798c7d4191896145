#pragma once

#include "tag/ident_daten.h"

#include <array>
#include <cstddef>

namespace talvino {

// The ID3v1 tail: the last 128 bytes of a file. Offsets count from its start.
namespace id3v1 {
inline constexpr std::size_t BlockSize = 128;
inline constexpr std::size_t TitelOffset = 3;      // after the marker "TAG", which is not examined
inline constexpr std::size_t TitelWidth = 30;
inline constexpr std::size_t InterpretOffset = 33;
inline constexpr std::size_t InterpretWidth = 30;
inline constexpr std::size_t AlbumOffset = 63;
inline constexpr std::size_t AlbumWidth = 30;
inline constexpr std::size_t JahrOffset = 93;
inline constexpr std::size_t JahrWidth = 4;
inline constexpr std::size_t KommentarOffset = 97;
inline constexpr std::size_t KommentarWidth = 30;  // the genre byte at 127 is not used
} // namespace id3v1

using TTagBlock = std::array<unsigned char, id3v1::BlockSize>;

// Cuts the five fields out of a tail block, each at its full width, without
// looking for a marker, trimming or converting anything.
TIdentDaten CutFields(const TTagBlock &block);

} // namespace talvino
