#include "tag/info_text.h"

namespace talvino {

std::string ComposeInfoText(const TIdentDaten &fields)
{
    std::string text;
    text.reserve(171);
    const auto line = [&text](std::string_view label, std::string_view value) {
        text += label;
        text += value;
        text += '\r';
    };
    line("Titel: ", fields.Titel.view());
    line("Interpret: ", fields.Interpret.view());
    line("Album: ", fields.Album.view());
    line("Jahr: ", fields.Jahr.view());
    line("Kommentar: ", fields.Kommentar.view());
    return text;
}

} // namespace talvino
