/*
 * Predicts from modes, owners, attributes and a trial file whether a list can be written, replaced
 * or opened, judging permissions by the effective user.
 */
#include "listfile/list_permissions_posix.h"

#include "common/descriptor_posix.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace talvino {

bool mayWrite(const std::string &path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool isReadOnlyList(const std::string &path, const struct stat &file)
{
    // A mode without write bits counts as read-only even for root, whom mayWrite would let
    // through.
    return (file.st_mode & 0222) == 0 || !mayWrite(path);
}

bool isProtected(const std::string &path)
{
    struct statx attributes {};
    if (::statx(AT_FDCWD, path.c_str(), 0, 0, &attributes) != 0)
        return false;
    const std::uint64_t protection = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    // A bit outside the mask is one the file system does not report, so it proves nothing.
    return (attributes.stx_attributes & attributes.stx_attributes_mask & protection) != 0;
}

bool folderTakesNewFile(const std::string &folder)
{
    if (posix::Descriptor(posix::safeOpen(folder.c_str(), O_TMPFILE | O_WRONLY)).get() >= 0)
        return true;
    // These errors mean O_TMPFILE is unsupported, so the permissions decide; any other is a real
    // refusal.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    return false;
}

bool mayRenameOver(const struct stat &folder, const struct stat &file)
{
    const uid_t user = ::geteuid();
    return !(folder.st_mode & S_ISVTX) || user == 0 || user == folder.st_uid || user == file.st_uid;
}

bool shellMayOpen(const struct stat &folder, const struct stat &file)
{
    const uid_t user = ::geteuid();
    if (!(folder.st_mode & S_ISVTX) || file.st_uid == user || file.st_uid == folder.st_uid)
        return true;
    // An unreadable setting counts as 0, which refuses nothing.
    int level = 0;
    if (FILE *setting = std::fopen("/proc/sys/fs/protected_regular", "re")) {
        if (std::fscanf(setting, "%d", &level) != 1)
            level = 0;
        std::fclose(setting);
    }
    // Folder mode 1777 is refused from level 1, 1770 only from level 2.
    return !((level >= 1 && (folder.st_mode & S_IWOTH)) || (level >= 2 && (folder.st_mode & S_IWGRP)));
}

} // namespace talvino
