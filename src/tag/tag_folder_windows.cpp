#include "tag/tag_folder.h"

#include "tag/tag_file.h"

namespace talvino {

TagFolder::TagFolder(const std::string &folder)
    : folder_(folder)
{}

TagFolder::~TagFolder() = default;

TagBlock TagFolder::readTagBlock(const std::string &name) const
{
    // No name is no file: the empty path's failure.
    if (name.empty())
        return talvino::readTagBlock(name);
    // The full path, joined as the folder list joins it.
    std::string path = folder_;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return talvino::readTagBlock(path + name);
}

} // namespace talvino
