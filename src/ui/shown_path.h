#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace talvino {

// Paths are bytes in the program (on Windows UTF-8), text on the screen and
// in Qt's file dialog. These convert between the two and ask the file
// system about a path by its bytes; one file per system.

// The path as the screen shows it.
QString shownPath(const std::string &path);

// The bytes of an absolute path as the file dialog shows it: the names of
// existing folders and files exactly as stored, also where decoding them
// for the screen lost something.
std::string pathBytes(const QString &shown);

// The folder part of path, up to and with its last separator; empty when
// it has none.
std::string folderPart(const std::string &path);

bool isFolder(const std::string &path);
bool pathExists(const std::string &path);

// True when folder has more than limit entries; stops counting there.
bool holdsMoreEntriesThan(const std::string &folder, std::size_t limit);

} // namespace talvino
