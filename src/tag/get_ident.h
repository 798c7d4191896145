#pragma once

#include "tag/ident_daten.h"

#include <string>

namespace talvino {

// Reads the tag of the file at path into record. On failure it throws
// EInOutError and leaves record as it was.
void GetIdent(const std::string &path, TIdentDaten &record);

} // namespace talvino
