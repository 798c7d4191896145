#include "tag/get_ident.h"

namespace talvino {

void GetIdent(const std::string &path, TIdentDaten &record)
{
    // The record is written only after every file step has succeeded.
    record = CutFields(ReadTagBlock(path));
}

} // namespace talvino
