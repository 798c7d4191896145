/*
 * Turns paths between their raw bytes and the text Qt shows, by asking the POSIX file system which
 * stored names lie behind a text. pathBytes walks a shown path from the root and lets entryBytes
 * settle one name at a time, so each folder is opened by bytes already settled. DialogFolder holds
 * a descriptor open for as long as the dialog may use its /proc name, and ownPath later swaps that
 * name for the real folder. The remaining functions probe or count entries.
 */
#include "ui/shown_path.h"

#include "common/descriptor_posix.h"
#include "common/open_path_posix.h"

#include <QFile>
#include <QStringList>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace talvino {

namespace {

// The entry of folder shown as name: its exact bytes where exactly one
// entry is shown so (on the way, where the entry must be a folder, one
// folder), the name in the file system's encoding where none is, nothing
// where several are.
std::optional<std::string> entryBytes(const std::string &folder, const QString &name, bool onTheWay)
{
    const QByteArray encoded = QFile::encodeName(name);
    // Names decode to text without U+FFFD only where they are UTF-8, and
    // then each text is the decoding of one name alone: the typed one.
    if (!name.contains(QChar::ReplacementCharacter))
        return encoded.toStdString();
    const posix::FolderStream dir(::opendir(folder.empty() ? "/" : folder.c_str()));
    if (!dir)
        return encoded.toStdString();
    // Runs to the end of the folder even after a match, since only a second match shows that the
    // name is ambiguous.
    std::optional<std::string> found;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (QFile::decodeName(entry->d_name) != name)
            continue;
        struct stat st {};
        // Flag 0 follows symbolic links, so a link to a folder counts as one. A file that merely
        // looks the same is passed over and causes no ambiguity.
        if (onTheWay && (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)))
            continue;
        if (found)
            return std::nullopt;
        found = entry->d_name;
    }
    return found ? *found : encoded.toStdString();
}

} // namespace

QString shownPath(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::variant<std::string, AmbiguousName> pathBytes(const QString &shown)
{
    std::string bytes;
    const QStringList parts = shown.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool onTheWay = i + 1 < parts.size();
        const std::optional<std::string> name = entryBytes(bytes, parts[i], onTheWay);
        if (!name)
            return AmbiguousName{parts[i], onTheWay};
        bytes += '/';
        bytes += *name;
    }
    // Still empty when shown has no names, as for "/".
    return bytes.empty() ? std::string("/") : bytes;
}

bool isFolder(const std::string &path)
{
    const posix::Descriptor open(posix::openPath(path.empty() ? "." : path, O_PATH | O_DIRECTORY));
    return open.get() >= 0;
}

bool pathExists(const std::string &path)
{
    const posix::Descriptor open(posix::openPath(path, O_PATH));
    return open.get() >= 0;
}

DialogFolder::DialogFolder(const std::string &folder)
    : folder_(folder)
    , shown_(shownPath(folder))
{
    // PATH_MAX counts the terminating null, hence "<". The round trip fails for a name such as
    // "a\xFF", whose U+FFFD encodes to other bytes.
    if (folder.size() < PATH_MAX && QFile::encodeName(shown_).toStdString() == folder)
        return;
    descriptor_ = posix::openPath(folder, O_PATH | O_DIRECTORY);
    const std::string alias = "/proc/self/fd/" + std::to_string(descriptor_);
    struct stat st {};
    if (descriptor_ < 0 || ::stat(alias.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // No /proc (a container, a chroot): the dialog cannot show it.
        shown_.clear();
        // alias_ stays empty here, so ownPath returns its argument unchanged; the destructor
        // closes a descriptor that did open.
        return;
    }
    alias_ = alias;
    shown_ = QString::fromStdString(alias_);
}

DialogFolder::~DialogFolder()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::string DialogFolder::ownPath(const std::string &path) const
{
    // The character after the alias must be "/" or the end: "/proc/self/fd/7" must not match
    // "/proc/self/fd/70/a.csv".
    if (alias_.empty() || !path.starts_with(alias_) || (path.size() > alias_.size() && path[alias_.size()] != '/'))
        return path;
    return folder_ + path.substr(alias_.size());
}

bool holdsMoreEntriesThan(const std::string &folder, std::size_t limit)
{
    const int open = posix::openPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    const posix::FolderStream dir(open >= 0 ? ::fdopendir(open) : nullptr);
    if (!dir) {
        // A successful fdopendir takes over the descriptor, so it is closed here only when that
        // failed.
        if (open >= 0)
            ::close(open);
        return false;
    }
    std::size_t count = 0;
    while (::readdir(dir.get()))
        if (++count > limit)
            return true;
    return false;
}

QStringList textNamesBesideBytes(const QString &folder, std::size_t limit)
{
    const posix::FolderStream dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir)
        return {};
    QStringList names;
    bool bytes = false;
    std::size_t count = 0;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (++count > limit)
            return {};
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString shown = QFile::decodeName(name);
        // A name is text if decoding and encoding give back its bytes.
        if (QFile::encodeName(shown) == name)
            names << shown;
        else
            bytes = true;
    }
    return bytes ? names : QStringList();
}

} // namespace talvino
