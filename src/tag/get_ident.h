#pragma once

#include "tag/ident_daten.h"
#include "tag/tag_block.h"

#include <string>

namespace talvino {

// Reads the last 128 bytes of the file at path. The file is opened read-only
// and closed again on every path. Throws EInOutError on the first failing step.
TagBlock readTagBlock(const std::string &path);

// Reads the tag of the file at path into record. On failure it throws
// EInOutError and leaves record as it was.
void GetIdent(const std::string &path, TIdentDaten &record);

} // namespace talvino
