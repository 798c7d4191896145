#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <variant>

namespace talvino {

// Paths are bytes in the program (on Windows UTF-8), text on the screen and
// in Qt's file dialog. These convert between the two and ask the file
// system about a path by its bytes; one file per system.

// The path as the screen shows it.
QString shownPath(const std::string &path);

// A shown name that stands for more than one entry of its folder: names
// that are not UTF-8 are shown with U+FFFD for what could not be decoded,
// so two of them can look the same.
struct AmbiguousName {
    QString name; // as shown
    bool folder = false; // a folder on the way, not the path's last name
};

// The bytes of an absolute path as the file dialog shows it. Each name is
// the one entry of its folder shown so (on the way: the one folder),
// exactly as stored; where none is, the name as given, a new one. Where a
// name stands for more than one entry, that name: it is never guessed.
std::variant<std::string, AmbiguousName> pathBytes(const QString &shown);

// Asked by the path's bytes, whatever its length.
bool isFolder(const std::string &path);
bool pathExists(const std::string &path);

// A folder as Qt's file dialog can show it. Qt names folders by their text
// and asks the system by the whole path, so a folder whose path is longer
// than the system takes in one call (PATH_MAX), or whose name is not UTF-8,
// would be out of its reach: on POSIX such a folder is opened and the
// dialog shows it by the name of that open folder in /proc, as long as this
// lives. Paths chosen in it are turned back into the folder's own.
class DialogFolder {
public:
    explicit DialogFolder(const std::string &folder);
    ~DialogFolder();
    DialogFolder(const DialogFolder &) = delete;
    DialogFolder &operator=(const DialogFolder &) = delete;

    // What the dialog is given: the folder's path, or the name it has in
    // /proc; empty where it can be given neither way.
    QString shown() const { return shown_; }

    // path as bytes (pathBytes), with the name in /proc it starts with
    // turned into the folder's own path.
    std::string ownPath(const std::string &path) const;

private:
    std::string folder_;
    std::string alias_; // the name in /proc, else empty
    int descriptor_ = -1;
    QString shown_;
};

// True when folder has more than limit entries; stops counting there.
bool holdsMoreEntriesThan(const std::string &folder, std::size_t limit);

// The names of folder (as the dialog names it) that are text, where it also
// holds a name that is not (only on POSIX); else, and where it has more than
// limit entries, none.
QStringList textNamesBesideBytes(const QString &folder, std::size_t limit);

} // namespace talvino
