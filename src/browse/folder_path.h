#pragma once

#include <string>
#include <string_view>

namespace talvino {

// The full path of name in folder: one "/" between them, none added when
// the folder already ends in "/" (the root).
std::string JoinPath(std::string_view folder, std::string_view name);

// The working directory as the system reports it: "/" for the root, no
// trailing "/" otherwise. Throws EInOutError when it cannot be told.
std::string CurrentDirectory();

} // namespace talvino
