#pragma once

#include "tag/tag_block.h"

#include <string>

namespace talvino {

// Reads the last 128 bytes of the file at path, the file step of GetIdent:
// the file is opened read-only and closed again on every path. Throws
// EInOutError on the first step that fails, with the system's error mapped
// onto the program's I/O codes. One implementation per system.
TagBlock readTagBlock(const std::string &path);

} // namespace talvino
