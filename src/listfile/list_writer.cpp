#include "listfile/list_writer.h"

namespace talvino {

void WriteListFile(const std::string &path, std::string_view bytes)
{
    WriteListFile(checkListTarget(path), bytes);
}

} // namespace talvino
