#pragma once

#include <string>
#include <string_view>

namespace talvino {

// The full path of name in folder: one "/" between them (on Windows "\"),
// none added when the folder already ends in one (the root: "/", "C:\").
std::string joinPath(std::string_view folder, std::string_view name);

// The working directory as the system reports it: "/" (on Windows "C:\")
// for the root, no trailing separator otherwise. Throws EInOutError when it cannot be told.
std::string currentDirectory();

} // namespace talvino
