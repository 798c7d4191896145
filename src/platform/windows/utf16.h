#pragma once

#include <string>
#include <string_view>

namespace talvino {

// Paths and names travel through the program as UTF-8 and meet the system
// as UTF-16, the form every W function takes.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

} // namespace talvino
