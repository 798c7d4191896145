#pragma once

#include <string>
#include <string_view>

namespace talvino {

// The text of the error box: the message, with a "." appended when the
// message is not empty and its last byte is greater than the byte ".".
std::string errorBoxText(std::string_view message);

} // namespace talvino
