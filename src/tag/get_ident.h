#pragma once

#include "tag/ident_daten.h"

#include <string>

namespace talvino {

// Reads the tag of the file at path into record. On failure it throws
// EInOutError and leaves record as it was.
void GetIdent(const std::string &path, TIdentDaten &record);

// The same for the file name in folder, opened relative to the folder (see
// TagFolder): what a folder lists can be read whatever its path's length.
void GetIdent(const std::string &folder, const std::string &name, TIdentDaten &record);

} // namespace talvino
