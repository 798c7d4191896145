#include "tag/get_ident.h"

#include "tag/file_record.h"

namespace talvino {

// The record is written only after every file step has succeeded.

void GetIdent(const std::string &path, TIdentDaten &record)
{
    record = cutFields(readFileRecord(path).block);
}

void GetIdent(const std::string &folder, const std::string &name, TIdentDaten &record)
{
    record = cutFields(TagFolder(folder).readRecord(name).block);
}

} // namespace talvino
