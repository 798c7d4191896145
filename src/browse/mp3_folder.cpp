#include "browse/mp3_folder.h"

#include <cerrno>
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

bool IsVisible(std::string_view name)
{
    return name.front() != '.';  // hidden names, "." and ".." among them
}

// Calls take(name, type) for every entry whose name passes accept, where
// type is S_IFREG or S_IFDIR with symlinks followed, or 0 for anything else.
// Returns 0, or the errno when the folder cannot be opened.
template <class Accept, class Take>
int ForEachEntry(const std::string &folder, Accept accept, Take take)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return errno;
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
        if (type == S_IFREG || type == S_IFDIR)
            take(name, type);
    }
    ::closedir(dir);
    return 0;
}

} // namespace

std::vector<std::string> ListMp3Files(const std::string &folder, int *error)
{
    std::vector<std::string> names;
    const int failure = ForEachEntry(folder, IsListedMp3Name, [&names](std::string_view name, mode_t type) {
        if (type == S_IFREG)
            names.emplace_back(name);
    });
    if (error)
        *error = failure;
    return names;
}

TFolderEntries ReadFolder(const std::string &folder)
{
    TFolderEntries entries;
    ForEachEntry(folder, IsVisible, [&entries](std::string_view name, mode_t type) {
        if (type == S_IFDIR)
            entries.subfolders.emplace_back(name);
        else if (IsListedMp3Name(name))
            entries.mp3Files.emplace_back(name);
    });
    return entries;
}

} // namespace talvino
