#pragma once

#include <string>
#include <string_view>

namespace talvino {

// The text of the error box: the message, with a "." appended when the
// message is not empty and its last byte is greater than the byte ".".
std::string errorBoxText(std::string_view message);

// A failure's whole text: its message as errorBoxText gives it, then each
// line of its cause (Exception::cause) on a line of its own, with the same
// rule for the ".". Lines are separated by "\n".
std::string failureText(std::string_view message, std::string_view cause);

// A path as a message shows it: whole up to LongPathShown bytes, a longer
// one shortened in the middle to its first and last bytes with "…" between,
// cut between two characters. Only for showing: the path used is whole.
inline constexpr std::size_t LongPathShown = 1024;
std::string pathInMessage(std::string_view path);

} // namespace talvino
