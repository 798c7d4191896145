#pragma once

#include "tag/tag_block.h"

#include <string>

namespace talvino {

// Reads the last 128 bytes of the file at path. The file is opened read-only
// and closed again on every path. Throws EInOutError on the first failing step.
TagBlock readTagBlock(const std::string &path);

} // namespace talvino
