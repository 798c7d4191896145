#include "common/error_text.h"

namespace talvino {

std::string errorBoxText(std::string_view message)
{
    std::string text(message);
    // Compare bytes, not characters: a message ending in ")" stays as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

} // namespace talvino
