/*
 * Joins the five fields of a tag with their labels into one string, copying by length, so that a
 * NUL or padding inside a field stays in the text.
 */
#include "tag/info_text.h"

#include <iterator>
#include <string_view>

namespace talvino {

std::string composeInfoText(const TIdentDaten &fields)
{
    using namespace id3v1;
    constexpr std::string_view Labels[] = {"Titel: ", "Interpret: ", "Album: ", "Jahr: ", "Kommentar: "};
    // The fields take 124 bytes, the CRs 5 and the labels 42: 171 in all, reserved once.
    std::size_t size = TitelWidth + InterpretWidth + AlbumWidth + JahrWidth + KommentarWidth + std::size(Labels);
    for (const std::string_view label : Labels)
        size += label.size();
    std::string text;
    text.reserve(size);
    const auto line = [&text](std::string_view label, std::string_view value) {
        text += label;
        text += value;
        text += '\r';
    };
    line(Labels[0], fields.Titel.view());
    line(Labels[1], fields.Interpret.view());
    line(Labels[2], fields.Album.view());
    line(Labels[3], fields.Jahr.view());
    line(Labels[4], fields.Kommentar.view());
    return text;
}

} // namespace talvino
