#include "ui/shown_path.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace talvino {

// Windows names are UTF-16 and the program keeps them as UTF-8: nothing is
// lost either way, so no folder needs to be searched.

QString shownPath(const std::string &path)
{
    // Shown with Windows' own "\"; Qt's dialog takes either separator.
    return QString::fromUtf8(path.data(), qsizetype(path.size()));
}

std::variant<std::string, AmbiguousName> pathBytes(const QString &shown)
{
    return QDir::toNativeSeparators(shown).toUtf8().toStdString();
}

// Qt's dialog takes Windows' long paths itself.
DialogFolder::DialogFolder(const std::string &folder)
    : folder_(folder)
    , shown_(shownPath(folder))
{}

DialogFolder::~DialogFolder() = default;

std::string DialogFolder::ownPath(const std::string &path) const
{
    return path;
}

bool isFolder(const std::string &path)
{
    return QFileInfo(path.empty() ? QStringLiteral(".") : shownPath(path)).isDir();
}

bool pathExists(const std::string &path)
{
    return QFileInfo::exists(shownPath(path));
}

bool holdsMoreEntriesThan(const std::string &folder, std::size_t limit)
{
    QDirIterator entries(folder.empty() ? QStringLiteral(".") : shownPath(folder),
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::size_t count = 0;
    while (entries.hasNext()) {
        entries.next();
        if (++count > limit)
            return true;
    }
    return false;
}

QStringList textNamesBesideBytes(const QString &, std::size_t)
{
    return {}; // every name is UTF-16 text
}

} // namespace talvino
