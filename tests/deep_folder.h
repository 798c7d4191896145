#pragma once

// A folder whose path is longer than PATH_MAX (POSIX only). No call may be
// given such a path whole, so the folder is made one name at a time
// (mkdirat, openat), its files are made through its descriptor, and it is
// removed the same way.

#include <QByteArray>

#include <climits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

class DeepFolder {
public:
    // Made below base, which must exist; the path below base alone is
    // longer than PATH_MAX.
    explicit DeepFolder(const QByteArray &base)
        : path_(base)
    {
        levels_.push_back(::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        while (levels_.back() >= 0 && path_.size() - base.size() <= PATH_MAX) {
            if (::mkdirat(levels_.back(), step, 0755) != 0)
                return;
            levels_.push_back(::openat(levels_.back(), step, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            path_ += '/' + QByteArray(step);
        }
    }
    DeepFolder(const DeepFolder &) = delete;
    DeepFolder &operator=(const DeepFolder &) = delete;

    ~DeepFolder()
    {
        if (levels_.back() >= 0) {
            // Everything in the deepest folder, then each folder from below.
            if (DIR *entries = ::fdopendir(::dup(levels_.back()))) {
                while (const dirent *entry = ::readdir(entries))
                    if (entry->d_name[0] != '.')
                        ::unlinkat(levels_.back(), entry->d_name, 0);
                ::closedir(entries);
            }
        }
        for (std::size_t i = levels_.size() - 1; i > 0; --i) {
            ::close(levels_[i]);
            ::unlinkat(levels_[i - 1], step, AT_REMOVEDIR);
        }
        ::close(levels_.front());
    }

    bool isValid() const { return levels_.back() >= 0 && levels_.size() > 1 && path_.size() > PATH_MAX; }
    QByteArray path() const { return path_; }
    // The deepest folder, open.
    int descriptor() const { return levels_.back(); }

    bool writeFile(const QByteArray &name, const QByteArray &bytes) const
    {
        const int fd = ::openat(descriptor(), name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && written;
    }

    QByteArray readFile(const QByteArray &name) const
    {
        QByteArray bytes;
        const int fd = ::openat(descriptor(), name.constData(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t got = 0;
        while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, qsizetype(got));
        if (fd >= 0)
            ::close(fd);
        return bytes;
    }

private:
    static constexpr const char *step =
            "ein-langer-ordnername-der-sich-wiederholt-bis-der-pfad-laenger-ist-als-PATH_MAX-"
            "ein-langer-ordnername-der-sich-wiederholt-bis-der-pfad-laenger-ist-als-PATH_MAX-"
            "ein-langer-ordnername";
    QByteArray path_;
    std::vector<int> levels_;
};

} // namespace fixtures
