#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace talvino {

// A length-counted byte string of at most Capacity bytes, kept inline so that
// reading a tag never allocates.
template <std::size_t Capacity>
class FixedString {
public:
    std::string_view view() const { return {bytes_.data(), length_}; }
    std::size_t size() const { return length_; }

    // Takes at most Capacity bytes of text.
    void assign(std::string_view text)
    {
        length_ = text.size() < Capacity ? text.size() : Capacity;
        for (std::size_t i = 0; i < length_; ++i)
            bytes_[i] = text[i];
    }

    friend bool operator==(const FixedString &a, const FixedString &b) { return a.view() == b.view(); }

private:
    std::array<char, Capacity> bytes_{};
    std::size_t length_ = 0;
};

// The widths of the five ID3v1 fields, in bytes; everything else that
// depends on them (offsets in the tail block, the list line) follows from
// these.
namespace id3v1 {
inline constexpr std::size_t TitelWidth = 30;
inline constexpr std::size_t InterpretWidth = 30;
inline constexpr std::size_t AlbumWidth = 30;
inline constexpr std::size_t JahrWidth = 4;
inline constexpr std::size_t KommentarWidth = 30;
} // namespace id3v1

// The five ID3v1 fields of one file, byte for byte as the file holds them.
struct TIdentDaten {
    FixedString<id3v1::TitelWidth> Titel;
    FixedString<id3v1::InterpretWidth> Interpret;
    FixedString<id3v1::AlbumWidth> Album;
    FixedString<id3v1::JahrWidth> Jahr;
    FixedString<id3v1::KommentarWidth> Kommentar;

    friend bool operator==(const TIdentDaten &, const TIdentDaten &) = default;
};

} // namespace talvino
