#include "tag/info_text.h"

#include <iterator>
#include <string_view>

namespace talvino {

std::string composeInfoText(const TIdentDaten &fields)
{
    using namespace id3v1;
    constexpr std::string_view labels[] = {"Titel: ", "Interpret: ", "Album: ", "Jahr: ", "Kommentar: "};
    std::size_t size = TitelWidth + InterpretWidth + AlbumWidth + JahrWidth + KommentarWidth + std::size(labels);
    for (const std::string_view label : labels)
        size += label.size();
    std::string text;
    text.reserve(size);
    const auto line = [&text](std::string_view label, std::string_view value) {
        text += label;
        text += value;
        text += '\r';
    };
    line(labels[0], fields.Titel.view());
    line(labels[1], fields.Interpret.view());
    line(labels[2], fields.Album.view());
    line(labels[3], fields.Jahr.view());
    line(labels[4], fields.Kommentar.view());
    return text;
}

} // namespace talvino
