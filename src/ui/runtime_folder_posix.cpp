#include "ui/runtime_folder_posix.h"

#include "common/interruption.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace talvino {

namespace {

// Read by a signal handler: complete before made says so.
char folderPath[PATH_MAX];
std::atomic<bool> made{false};

// Far deeper than anything Qt or a library makes there (dconf/user).
constexpr int MostLevels = 8;

// Removes what folder holds, then the folder, relative to at; only calls a
// signal handler may make (getdents64 is the system call itself).
void removeTreeAt(int at, const char *name, int levels)
{
    if (::unlinkat(at, name, AT_REMOVEDIR) == 0 || levels == 0)
        return;
    const int folder = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        ::unlinkat(at, name, 0);
        return;
    }
    alignas(dirent64) char entries[2048];
    ssize_t got;
    while ((got = ::getdents64(folder, entries, sizeof entries)) > 0) {
        for (ssize_t offset = 0; offset < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + offset);
            offset += entry->d_reclen;
            const char *entryName = entry->d_name;
            if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
                continue;
            if (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && ::unlinkat(folder, entryName, 0) != 0))
                removeTreeAt(folder, entryName, levels - 1);
            else if (entry->d_type != DT_UNKNOWN)
                ::unlinkat(folder, entryName, 0);
        }
    }
    ::close(folder);
    ::unlinkat(at, name, AT_REMOVEDIR);
}

void removeFolder()
{
    if (made.exchange(false))
        removeTreeAt(AT_FDCWD, folderPath, MostLevels);
}

} // namespace

void providePrivateRuntimeFolder()
{
    const char *given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given)
        return;
    // Made and armed with the ending signals held, so that none can leave it.
    const interruption::EndingHeld held;
    const char *const bases[] = {std::getenv("TMPDIR"), "/tmp"};
    for (const char *base : bases) {
        if (!base || *base != '/')
            continue;
        const std::size_t length = std::strlen(base);
        constexpr char Name[] = "/talvino-XXXXXX";
        if (length + sizeof Name > sizeof folderPath)
            continue;
        std::memcpy(folderPath, base, length);
        std::memcpy(folderPath + length, Name, sizeof Name);
        if (!::mkdtemp(folderPath))
            continue;
        made.store(true);
        interruption::setEndingCleanUp(removeFolder);
        std::atexit(removeFolder);
        ::setenv("XDG_RUNTIME_DIR", folderPath, 1);
        return;
    }
}

void removePrivateRuntimeFolder()
{
    removeFolder();
}

} // namespace talvino
