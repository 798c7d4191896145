#pragma once

#include <QString>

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

bool isFolder(const std::string &path);
bool pathExists(const std::string &path);

// True when folder has more than limit entries; stops counting there.
bool holdsMoreEntriesThan(const std::string &folder, std::size_t limit);

} // namespace talvino
