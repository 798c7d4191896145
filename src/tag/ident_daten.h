#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace talvino {

// A length-counted byte string of at most Capacity bytes, kept inline so that
// reading a tag never allocates.
template <std::size_t Capacity>
class TFixedString {
public:
    static constexpr std::size_t capacity = Capacity;

    std::string_view view() const { return {bytes_.data(), length_}; }
    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

    // Takes at most Capacity bytes of text.
    void assign(std::string_view text)
    {
        length_ = text.size() < Capacity ? text.size() : Capacity;
        for (std::size_t i = 0; i < length_; ++i)
            bytes_[i] = text[i];
    }

    friend bool operator==(const TFixedString &a, const TFixedString &b) { return a.view() == b.view(); }

private:
    std::array<char, Capacity> bytes_{};
    std::size_t length_ = 0;
};

// The five ID3v1 fields of one file, byte for byte as the file holds them.
struct TIdentDaten {
    TFixedString<30> Titel;
    TFixedString<30> Interpret;
    TFixedString<30> Album;
    TFixedString<4> Jahr;
    TFixedString<30> Kommentar;

    friend bool operator==(const TIdentDaten &, const TIdentDaten &) = default;
};

} // namespace talvino
