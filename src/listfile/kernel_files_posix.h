#pragma once

#include <string>
#include <sys/vfs.h>

namespace talvino {

// A file system of the kernel's (proc, sysfs and their kind): its files are
// settings and controls, and take no list (writing some of them changes
// the system).
bool isKernelFileSystem(const struct statfs &fs);

// Refuses the target given as given (EFCreateError) where path, a file or
// a folder, is on such a file system.
void refuseKernelFile(const std::string &path, const std::string &given);

} // namespace talvino
