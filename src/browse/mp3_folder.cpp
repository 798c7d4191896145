/*
 * Judges by name alone; the empty check must precede front().
 */
#include "browse/mp3_folder.h"

namespace talvino {

bool isListedMp3Name(std::string_view name)
{
    return !name.empty() && name.front() != '.' && hasMp3Extension(name);
}

} // namespace talvino
