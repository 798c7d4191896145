#pragma once

// What the small FUSE media of the tests and benchmarks share: each is a
// view of a source folder, whose folders it lists as they are. A read-only
// medium starts from readOnlyView() and puts its own delay or gate in front
// of the operations it changes.

#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fuse_view {

// The folder the medium shows, set once before fuse_main.
inline std::string source;

inline std::string sourcePath(const char *path)
{
    return source + path;
}

// The low half of a handle is the descriptor of the file in the source;
// a medium may keep marks of its own in the high half.
inline int descriptor(const fuse_file_info *file)
{
    return int(file->fh & 0xFFFFFFFF);
}

inline int getAttr(const char *path, struct stat *st, fuse_file_info *)
{
    return ::lstat(sourcePath(path).c_str(), st) == 0 ? 0 : -errno;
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

// Opens the file in the source for reading; asked to write, the medium is
// read-only.
inline int openReadOnly(const char *path, fuse_file_info *file)
{
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(sourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

inline int readFile(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    const ssize_t got = ::pread(descriptor(file), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

inline int releaseFile(const char *, fuse_file_info *file)
{
    ::close(descriptor(file));
    return 0;
}

// The source's inode numbers show through, as a real medium's would.
inline void *useSourceInodes(fuse_conn_info *, fuse_config *config)
{
    config->use_ino = 1;
    return nullptr;
}

// A read-only view of the source folder, as it is.
inline fuse_operations readOnlyView()
{
    fuse_operations operations{};
    operations.getattr = getAttr;
    operations.readdir = readDir;
    operations.open = openReadOnly;
    operations.read = readFile;
    operations.release = releaseFile;
    operations.init = useSourceInodes;
    return operations;
}

// Serves the medium at the mount point in the foreground, with these -o
// options and any further fuse arguments, until it is unmounted.
inline int serve(char *program, char *mountPoint, const char *options, const fuse_operations &operations,
                 const std::vector<char *> &more = {})
{
    std::vector<char *> arguments{program, mountPoint, const_cast<char *>("-f"), const_cast<char *>("-o"),
                                  const_cast<char *>(options)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return fuse_main(int(arguments.size()), arguments.data(), &operations, nullptr);
}

} // namespace fuse_view
