#include "browse/mp3_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino {

bool IsListedMp3Name(std::string_view name)
{
    if (name.size() < 4 || name.front() == '.')
        return false;
    const std::string_view ext = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 'm' && lower(ext[2]) == 'p' && ext[3] == '3';
}

namespace {

// Calls take(name) for every entry whose name passes accept and whose type,
// with symlinks followed, is wanted (S_IFREG or S_IFDIR).
template <class Accept, class Take>
void ForEachEntry(const std::string &folder, mode_t wanted, Accept accept, Take take)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!accept(name))
            continue;
        mode_t type = 0;
        switch (entry->d_type) {
        case DT_REG: type = S_IFREG; break;
        case DT_DIR: type = S_IFDIR; break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Only here is a stat needed: the type of a symlink's target.
            struct stat st {};
            if (::fstatat(fd, entry->d_name, &st, 0) == 0)
                type = st.st_mode & S_IFMT;
            break;
        }
        default: break;
        }
        if (type == wanted)
            take(name);
    }
    ::closedir(dir);
}

} // namespace

std::vector<std::string> ListMp3Files(const std::string &folder)
{
    std::vector<std::string> names;
    ForEachEntry(folder, S_IFREG, IsListedMp3Name, [&names](std::string_view name) { names.emplace_back(name); });
    return names;
}

std::vector<std::string> ListSubfolders(const std::string &folder)
{
    std::vector<std::string> names;
    // Hidden folders, "." and ".." included, start with ".".
    ForEachEntry(
        folder, S_IFDIR, [](std::string_view name) { return name.front() != '.'; },
        [&names](std::string_view name) { names.emplace_back(name); });
    return names;
}

} // namespace talvino
