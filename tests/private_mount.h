#pragma once

// A file system of a test's own (a small tmpfs: a full disk, a place for
// device nodes), mounted where nothing outside the test sees it.

#include <QByteArray>

#include <sched.h>
#include <sys/mount.h>

namespace fixtures {

// Moves the calling process into a mount namespace of its own, in which the
// mount that holds path no longer passes new mounts on to the system's: a
// tmpfs mounted at or below path is then this process's alone, and that of
// the threads and programs it starts later. Needs root. In a chroot the root
// is no mount of its own, so the nearest mount on the way to path is the one
// made private there.
inline bool enterPrivateMountNamespace(const QByteArray &path)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return true;
    for (QByteArray at = path; at.startsWith('/'); at.truncate(at.lastIndexOf('/'))) {
        if (::mount(nullptr, at.constData(), nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            return true;
    }
    return false;
}

} // namespace fixtures
