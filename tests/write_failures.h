#pragma once

// The media on which a list cannot be written, and the second line that
// each failure then gives ("Stream-Write-Fehler." comes first): one table for
// the tests of the rule, of the program and of the window, so that each
// says the same everywhere. A full disk is a small tmpfs, filled up, in a
// mount namespace of the test's own; the other failures come from the FUSE
// test medium (refusing_fs), which fails each write with that error number.
// POSIX only.

#include "fuse_server.h"
#include "private_mount.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fixtures {

struct WriteFailure {
    const char *name;
    QByteArray medium; // refusing_fs's mode; empty: a full disk
    QByteArray cause; // the message's second line
};

inline QList<WriteFailure> writeFailures()
{
    const auto failing = [](int error) { return "fail-write=" + QByteArray::number(error); };
    return {
            {"a full disk", {}, "Kein Platz mehr auf dem Datenträger."},
            {"a medium gone read-only", failing(EROFS), "Der Datenträger ist schreibgeschützt."},
            {"a user over the quota", failing(EDQUOT), "Speicherkontingent (Quota) überschritten."},
            {"a medium failing with an I/O error", failing(EIO), "Ein-/Ausgabefehler des Datenträgers."},
            {"another error", failing(ENOLINK), "Systemfehler " + QByteArray::number(ENOLINK) + '.'},
    };
}

// One such medium, mounted at an empty folder for as long as it lives.
class FailingMedium {
public:
    // mode as in WriteFailure; program is refusing_fs, or null where it was
    // not built. The tmpfs leaves the process in a mount namespace of its
    // own, which programs it starts later share.
    FailingMedium(const QByteArray &folder, const QByteArray &mode, const char *program)
        : folder_(folder)
    {
        if (mode.isEmpty())
            mountFullDisk();
        else
            mountFuse(mode, program);
    }
    ~FailingMedium()
    {
        if (server_ > 0)
            stopFuseServer(folder_, server_);
        else if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    FailingMedium(const FailingMedium &) = delete;
    FailingMedium &operator=(const FailingMedium &) = delete;

    // Why it could not be mounted here; null when it is.
    const char *skip() const { return skip_; }

private:
    void mountFullDisk()
    {
        if (::geteuid() != 0) {
            skip_ = "needs root, to mount a small tmpfs in a mount namespace of its own";
            return;
        }
        if (!enterPrivateMountNamespace(folder_)
            || ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            skip_ = "no tmpfs can be mounted in a mount namespace of the test's own here";
            return;
        }
        mounted_ = true;
        const int fill = ::open((folder_ + "/fuellung").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const QByteArray block(4096, 'f');
        while (fill >= 0 && ::write(fill, block.constData(), std::size_t(block.size())) > 0) {}
        ::close(fill);
    }

    void mountFuse(const QByteArray &mode, const char *program)
    {
        if (!program) {
            skip_ = "libfuse3 was not found when the tests were built: no FUSE medium";
            return;
        }
        if (const char *missing = fuseUnavailable()) {
            skip_ = missing;
            return;
        }
        const QByteArray backing = folder_ + ".backing";
        if (::mkdir(backing.constData(), 0755) != 0) {
            skip_ = "the FUSE medium's folders cannot be made";
            return;
        }
        server_ = startFuseServer(program, {backing.constData(), folder_.constData(), mode.constData()}, folder_);
        if (server_ > 0) {
            mounted_ = true;
            return;
        }
        skip_ = "a FUSE file system cannot be mounted here";
    }

    QByteArray folder_;
    pid_t server_ = -1;
    bool mounted_ = false;
    const char *skip_ = nullptr;
};

} // namespace fixtures
