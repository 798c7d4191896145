#include "common/error_text.h"

namespace talvino {

namespace {

// How much of a long path's start and end a message keeps: the end holds
// the file's name, which may be 255 bytes long.
constexpr std::size_t HeadShown = 100;
constexpr std::size_t TailShown = 300;

bool continuesCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string errorBoxText(std::string_view message)
{
    std::string text(message);
    // Compare bytes, not characters: a message ending in ")" stays as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

std::string failureText(std::string_view message, std::string_view cause)
{
    std::string text = errorBoxText(message);
    while (!cause.empty()) {
        const std::size_t end = cause.find('\n');
        text += '\n';
        text += errorBoxText(cause.substr(0, end));
        cause = end == std::string_view::npos ? std::string_view() : cause.substr(end + 1);
    }
    return text;
}

std::string pathInMessage(std::string_view path)
{
    if (path.size() <= LongPathShown)
        return std::string(path);
    std::size_t head = HeadShown;
    while (head > 0 && continuesCharacter(path[head]))
        --head;
    std::size_t tail = path.size() - TailShown;
    while (tail < path.size() && continuesCharacter(path[tail]))
        ++tail;
    return std::string(path.substr(0, head)) + "\u2026" + std::string(path.substr(tail));
}

} // namespace talvino
