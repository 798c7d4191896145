#pragma once

// Starting and ending one of the tests' small FUSE media (see fuse_view.h)
// from a test: the checks that tell why none can be mounted here, the
// server started in the background, the wait until its mount shows. POSIX
// only.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fixtures {

// Why this user cannot mount a FUSE medium here; null where it can.
inline const char *fuseUnavailable()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse is missing or closed to this user: no FUSE medium";
    if (::geteuid() != 0 && QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
        return "fusermount3 is missing: no FUSE medium";
    return nullptr;
}

// Starts program with arguments (its output thrown away) and waits up to
// five seconds until mountPoint, a folder that exists, is another file
// system than before: the server's pid, or -1 (then none runs).
inline pid_t startFuseServer(const char *program, std::initializer_list<const char *> arguments,
                             const QByteArray &mountPoint)
{
    struct stat before {};
    if (::stat(mountPoint.constData(), &before) != 0)
        return -1;
    std::vector<const char *> argv{program};
    argv.insert(argv.end(), arguments);
    argv.push_back(nullptr);
    pid_t server = ::fork();
    if (server == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program, const_cast<char *const *>(argv.data()));
        ::_exit(127);
    }
    for (int tries = 0; server > 0 && tries < 250; ++tries) {
        struct stat now {};
        if (::stat(mountPoint.constData(), &now) == 0 && now.st_dev != before.st_dev)
            return server;
        if (::waitpid(server, nullptr, WNOHANG) == server)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (server > 0) {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
    }
    return -1;
}

// Unmounts mountPoint (as root directly, else through fusermount3), ends
// its server and waits for it.
inline void stopFuseServer(const QByteArray &mountPoint, pid_t server)
{
    if (::umount2(mountPoint.constData(), MNT_DETACH) != 0)
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-uz"), QFile::decodeName(mountPoint)});
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
}

} // namespace fixtures
