#pragma once

#include "common/descriptor_posix.h"
#include "listfile/list_folder_posix.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace talvino {

// The file a list is written to before it replaces the old one: made beside
// it, written, flushed to disk and closed, and only then renamed over it,
// in one step. Where the file system allows it and the file can be named
// later, it has no name while it is written, so that nothing is left behind
// whatever ends the program, and gets one only to be renamed over the list
// at once. Else it is a hidden file beside the list, which a terminating
// signal removes. Either way it is removed unless committed. A signal that
// comes while a named file is made, renamed or removed waits for that, so
// that it finds either no file or one it knows.
class TemporaryFile {
public:
    // Made with at most mode's permissions, less what the umask or the
    // folder's default ACL takes away. Throws EFCreateError for path when
    // no file can be made.
    TemporaryFile(ListFolder &folder, mode_t mode, const std::string &path);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return fd_.get(); }

    // Throws EWriteError when not every byte was written (a file has no
    // reader to go away).
    void write(std::string_view bytes);

    // Puts the written file in place of the list, which it replaces whole.
    // False when that failed: the list then holds what it held before.
    bool commit();

private:
    bool linkUnnamed();
    bool lockNamed();

    ListFolder &folder_;
    posix::Descriptor fd_;
    std::string name_; // while the file has a name that is not the list's
};

// Removes the temporary files of earlier writes of the same list that a
// kill no handler sees (SIGKILL, a power loss) left beside it on a medium
// without unnamed files. Only what is provably such a leftover goes: a
// regular file of the user's with the one name and a temporary name's
// ending, no second name, no write holding its lock (each write locks its
// temporary file from its start), and empty or starting as one of
// firstLines (the first line of this list, of either format), does.
// Anything else stays; nothing here fails.
void removeLeftovers(ListFolder &folder, std::initializer_list<std::string_view> firstLines);

} // namespace talvino
