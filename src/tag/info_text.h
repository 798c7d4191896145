#pragma once

#include "tag/ident_daten.h"

#include <string>

namespace talvino {

// The text of the tag information box: five labelled lines, each field at
// its full width and unchanged, each line ended by a single CR. A full tag
// gives 171 bytes.
std::string composeInfoText(const TIdentDaten &fields);

} // namespace talvino
