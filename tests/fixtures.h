#pragma once

// Test fixtures: MP3-like files whose last 128 bytes are an ID3v1 block, and
// paths as the program takes them.

#include "fixture_tag.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>
#endif

namespace fixtures {

// What separates the names of a path where the program writes one.
#ifdef _WIN32
inline constexpr char separator = '\\';
#else
inline constexpr char separator = '/';
#endif

// A path as the program takes it: on POSIX the bytes the system names the
// file by, on Windows UTF-8 with Windows' "\".
inline QByteArray pathBytes(const QString &path)
{
#ifdef _WIN32
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// The path as text, for Qt: pathBytes undone.
inline QString pathText(const QByteArray &path)
{
#ifdef _WIN32
    return QString::fromUtf8(path);
#else
    return QFile::decodeName(path);
#endif
}

// Takes the path as bytes, so that names which are not UTF-8 stay exact.
inline bool writeFile(const QByteArray &path, const QByteArray &bytes)
{
#ifdef _WIN32
    QFile file(pathText(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
#else
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
#endif
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    return writeFile(pathBytes(path), bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <class Path>
inline bool writeMp3(const Path &path, const Tag &tag, int audioSize = 500)
{
    return writeFile(path, audio(audioSize) + tag.block());
}

// Hides a file as the system hides one: on POSIX its name starts with a
// dot already; on Windows it gets the hidden attribute (which wine also
// gives every name starting with a dot).
inline bool hide(const QString &path)
{
#ifdef _WIN32
    const QString native = QDir::toNativeSeparators(path);
    const auto *name = reinterpret_cast<const wchar_t *>(native.utf16());
    const DWORD attributes = GetFileAttributesW(name);
    return attributes != INVALID_FILE_ATTRIBUTES && SetFileAttributesW(name, attributes | FILE_ATTRIBUTE_HIDDEN);
#else
    return QFileInfo(path).fileName().startsWith(u'.');
#endif
}

#ifdef _WIN32
// Whether the test runs under wine, which reports some failures with other
// numbers than Windows.
inline bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version") != nullptr;
}
#endif

// Removes a folder and everything in it, names taken as bytes (QDir cannot
// remove names that are not UTF-8 on POSIX).
inline void removeTree(const QByteArray &path)
{
#ifdef _WIN32
    QDir(pathText(path)).removeRecursively();
#else
    ::nftw(
            path.constData(), [](const char *entry, const struct stat *, int, struct FTW *) { return ::remove(entry); },
            16, FTW_DEPTH | FTW_PHYS);
#endif
}

} // namespace fixtures
