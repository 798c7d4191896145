/*
 * Recognises the kernel's own file systems by the type number statfs reports.
 */
#include "listfile/kernel_files_posix.h"

#include "listfile/list_errors.h"

#include <linux/magic.h>

namespace talvino {

bool isKernelFileSystem(const struct statfs &fs)
{
    // Where f_type is a signed 32-bit number, a constant with its top bit set, such as
    // SELINUX_MAGIC, would compare as negative without the cast.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC: return true;
    default: return false;
    }
}

void refuseKernelFile(const std::string &path, const std::string &given)
{
    struct statfs fs {};
    // A path that statfs cannot examine is not refused here.
    if (::statfs(path.c_str(), &fs) == 0 && isKernelFileSystem(fs))
        throw EFCreateError(given);
}

} // namespace talvino
