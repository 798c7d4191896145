#include "listfile/target/target_checks.h"

#include "common/descriptor_posix.h"
#include "common/open_path_posix.h"
#include "common/path.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace talvino {

namespace {

bool statsAny(const struct stat &target, const std::string &folder, const std::vector<std::string> &names)
{
    if (names.empty())
        return false;
    // Relative to the folder, as the files are read: also where the
    // folder's path is too long for a file's full path.
    const posix::Descriptor open(posix::openPath(folder, O_PATH | O_DIRECTORY));
    for (const std::string &name : names) {
        struct stat st {};
        const int found = open.get() >= 0 ? ::fstatat(open.get(), name.c_str(), &st, 0)
                                          : ::stat(joinPath(folder, name).c_str(), &st);
        if (found == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return true;
    }
    return false;
}

} // namespace

// By the identities the folder read gave, where it gave them all: no listed
// file is looked at again. Else by a stat of each.
bool isListedFile(const ListedFiles &listed, const struct stat &target)
{
    if (const FolderTree *tree = listed.tree(); tree && tree->identified)
        return std::binary_search(tree->fileIdentities.begin(), tree->fileIdentities.end(),
                                  FileIdentity(std::uint64_t(target.st_dev), std::uint64_t(target.st_ino)));
    return listed.anyFolder([&](const std::string &folder, const std::vector<std::string> &names) {
        return statsAny(target, folder, names);
    });
}

} // namespace talvino
