#include "ui/shown_path.h"

#include "common/descriptor_posix.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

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
    std::optional<std::string> found;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (QFile::decodeName(entry->d_name) != name)
            continue;
        struct stat st {};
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
    return bytes.empty() ? std::string("/") : bytes;
}

bool isFolder(const std::string &path)
{
    struct stat st {};
    return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool holdsMoreEntriesThan(const std::string &folder, std::size_t limit)
{
    const posix::FolderStream dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return false;
    std::size_t count = 0;
    while (::readdir(dir.get()))
        if (++count > limit)
            return true;
    return false;
}

} // namespace talvino
