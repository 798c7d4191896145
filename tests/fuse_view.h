#pragma once

// What the small FUSE media of the tests and benchmarks share: each is a
// view of a source folder, whose folders it lists as they are.

#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <cerrno>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace fuse_view {

// The folder the medium shows, set once before fuse_main.
inline std::string source;

inline std::string sourcePath(const char *path)
{
    return source + path;
}

inline int readDir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    DIR *dir = ::opendir(sourcePath(path).c_str());
    if (!dir)
        return -errno;
    while (const dirent *entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = mode_t(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0)) != 0)
            break;
    }
    ::closedir(dir);
    return 0;
}

} // namespace fuse_view
