#pragma once

// Test fixtures: MP3-like files whose last 128 bytes are an ID3v1 block.

#include "fixture_tag.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fixtures {

// Takes the path as bytes, so that names which are not UTF-8 stay exact.
inline bool writeFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    return writeFile(QFile::encodeName(path), bytes);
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

} // namespace fixtures

namespace fixtures {

// Removes a folder and everything in it, names taken as bytes.
inline void removeTree(const QByteArray &path)
{
    ::nftw(
        path.constData(), [](const char *entry, const struct stat *, int, struct FTW *) { return ::remove(entry); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

} // namespace fixtures

namespace fixtures {

struct RunResult {
    int status = -1;  // the exit status; 128 when the program did not exit
    QByteArray out;
    QByteArray err;
};

// Reads a child's standard output, then its standard error, each to its
// end, and closes both. Standard error is small: it waits in its pipe until
// standard output is closed.
inline void readOutputs(int outFd, int errFd, QByteArray &out, QByteArray &err)
{
    for (const auto &[fd, into] : {std::pair{outFd, &out}, std::pair{errFd, &err}}) {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            into->append(buffer, got);
        ::close(fd);
    }
}

// Runs program with arguments exactly as these bytes (no text conversion,
// unlike QProcess), in workingDirectory; collects standard output and error.
inline RunResult runRaw(const QByteArray &workingDirectory, const QByteArrayList &command)
{
    RunResult result;
    int out[2], err[2];
    if (command.isEmpty() || ::pipe(out) != 0 || ::pipe(err) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (::chdir(workingDirectory.constData()) != 0)
            ::_exit(97);
        std::vector<char *> argv;
        for (const QByteArray &word : command)
            argv.push_back(const_cast<char *>(word.constData()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(96);
    }
    ::close(out[1]);
    ::close(err[1]);
    readOutputs(out[0], err[0], result.out, result.err);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return result;
}

} // namespace fixtures
