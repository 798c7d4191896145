#include "tag/get_ident.h"

#include "tag/tag_file.h"

namespace talvino {

void GetIdent(const std::string &path, TIdentDaten &record)
{
    // The record is written only after every file step has succeeded.
    record = cutFields(readTagBlock(path));
}

} // namespace talvino
