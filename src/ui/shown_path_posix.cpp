#include "ui/shown_path.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace talvino {

namespace {

using Directory = std::unique_ptr<DIR, int (*)(DIR *)>;

// The entry of folder whose shown name is name: the exact bytes where one
// such entry exists, else the name in the file system's encoding.
std::string entryBytes(const std::string &folder, const QString &name)
{
    const QByteArray encoded = QFile::encodeName(name);
    // Only a name that decoding made lossy needs a search of the folder.
    if (!name.contains(QChar::ReplacementCharacter))
        return encoded.toStdString();
    Directory dir(::opendir(folder.empty() ? "/" : folder.c_str()), ::closedir);
    if (!dir)
        return encoded.toStdString();
    while (const dirent *entry = ::readdir(dir.get())) {
        if (QFile::decodeName(entry->d_name) == name)
            return entry->d_name;
    }
    return encoded.toStdString();
}

} // namespace

QString shownPath(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string pathBytes(const QString &shown)
{
    std::string bytes;
    for (const QString &part : shown.split(u'/', Qt::SkipEmptyParts)) {
        const std::string name = entryBytes(bytes, part);
        bytes += '/';
        bytes += name;
    }
    return bytes.empty() ? std::string("/") : bytes;
}

std::string folderPart(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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
    Directory dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir)
        return false;
    std::size_t count = 0;
    while (::readdir(dir.get()))
        if (++count > limit)
            return true;
    return false;
}

} // namespace talvino
