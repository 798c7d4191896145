#include "listfile/target/list_target.h"

#include "common/mp3_extension.h"
#include "listfile/list_errors.h"
#include "listfile/target/target_checks.h"

// The rule's head, the same on every system: "-" is standard output, and no
// system takes an empty name, a name with a NUL byte (the system would read
// it only up to there, and so name another file) or an MP3's name as a
// list's. What the name then means to the system, each system decides.

namespace talvino {

namespace {

ListTarget checkTarget(const std::string &path, const ListedFiles &listed)
{
    ListTarget target;
    target.path = path;
    if (path == "-") {
        target.kind = ListTargetKind::standardOutput;
        return checkStandardOutput(std::move(target), listed);
    }
    if (path.empty() || path.find('\0') != std::string::npos)
        throw EFCreateError(path, cause::NoName);
    if (hasMp3Extension(path))
        throw EMp3TargetError(path);
    return checkNamedTarget(std::move(target), listed);
}

} // namespace

ListTarget checkListTarget(const std::string &path, const ListSource &listed)
{
    return checkTarget(path, listed);
}

ListTarget checkListTarget(const std::string &path, const std::string &folder, const std::vector<std::string> &names)
{
    return checkTarget(path, ListSource(folder, names));
}

ListTarget checkListTarget(const std::string &path, const FolderTree &listed)
{
    return checkTarget(path, ListSource(listed));
}

} // namespace talvino
