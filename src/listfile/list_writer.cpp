/*
 * Puts a plain path through the target check before any byte is written.
 */
#include "listfile/list_writer.h"

namespace talvino {

void writeListFile(const std::string &path, std::string_view bytes)
{
    writeListFile(checkListTarget(path), bytes);
}

} // namespace talvino
