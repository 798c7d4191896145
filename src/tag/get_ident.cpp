#include "tag/get_ident.h"

#include "tag/tag_file.h"
#include "tag/tag_folder.h"

namespace talvino {

// The record is written only after every file step has succeeded.

void GetIdent(const std::string &path, TIdentDaten &record)
{
    record = cutFields(readTagBlock(path));
}

void GetIdent(const std::string &folder, const std::string &name, TIdentDaten &record)
{
    record = cutFields(TagFolder(folder).readTagBlock(name));
}

} // namespace talvino
