#pragma once

// The file a list is written to before it replaces the old one, on each
// system (temporary_file_posix.cpp, temporary_file_windows.cpp): made beside
// the list, written, flushed to disk and closed, and only then put in the
// list's place, in one step. Removed unless committed.

#include <cstddef>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/windows/win32.h"
#else
#include "common/descriptor_posix.h"

#include <initializer_list>
#include <random>
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace talvino {

struct ListTarget;

// A temporary file beside a list is named after the list, hidden as the
// system hides files, with an ending that differs from one try to the next.
namespace temporaryNames {
// How many names are tried before making one counts as failed: only a
// folder that refuses them all runs out.
inline constexpr int Attempts = 100;
// At most this much of the list's own name goes into the temporary one, so
// that it stays within the 255 characters a name may have.
inline constexpr std::size_t NameKept = 200;
} // namespace temporaryNames

#ifdef _WIN32

// A new file beside the target, shared with nobody. While it is written
// the system deletes it when its handle closes, however the program ends;
// only the commit clears that, just before it takes the target's place.
// Created without a security descriptor of its own, it takes the folder's
// inherited ACL, as any new file there.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Each step gives 0, or the Windows error number of the call that
    // failed.

    // Never opens a file that exists. folder is in its long form and ends
    // in "\"; name is the target's.
    DWORD create(const std::wstring &folder, std::wstring_view name);

    // The bytes reach the disk before the file may take the target's place.
    DWORD writeAndFlush(std::string_view bytes);

    // Puts the written file in the target's place: ReplaceFileW where there
    // is a file to replace, which keeps what Windows keeps of it (its ACL,
    // owner, attributes, streams, creation time), else a move. The file must
    // be closed for either, and no longer be deleted on closing. Where the
    // system took the old list away and the new one could not be put in its
    // place, the new one is kept under its temporary name (keptAt).
    DWORD commit(const std::wstring &target, bool replace);

    // Where the new list is after a failed commit that kept it; else empty.
    const std::wstring &keptAt() const { return keptAt_; }

private:
    windows::Handle file_;
    std::wstring path_;
    std::wstring keptAt_;
    bool deleteOnClose_ = false;
};

#else

// Writes every byte to fd, unchanged, however many writes that takes
// (list_writer_posix.cpp). Throws EReaderGone when the reader of a pipe or
// FIFO went away, EWriteError on any other failure.
void writeListBytes(int fd, std::string_view bytes);

// The folder of a list, and how to name files in it: by full path where
// that fits within PATH_MAX, else relative to the folder opened once, so
// that a list whose name is near that length still gets its temporary
// file. The full path costs no descriptor, which counts under a small
// descriptor limit.
class ListFolder {
public:
    // Throws EFCreateError when the folder must be opened and cannot be.
    explicit ListFolder(const ListTarget &target);

    int at() const { return held_.get() >= 0 ? held_.get() : AT_FDCWD; }
    // name within the folder, as the calls relative to at() take it.
    std::string name(const std::string &name) const { return prefix_ + name; }
    // The folder itself, relative to at().
    std::string self() const { return prefix_.empty() ? std::string(".") : prefix_; }
    // The list's own name in the folder.
    const std::string &base() const { return base_; }

    // Another hidden name beside the list, random, and short enough for any
    // name the list may have; relative to at().
    std::string temporaryName();
    // Whether name, one name in the folder, is one temporaryName gives.
    bool isTemporaryName(std::string_view name) const;

private:
    static constexpr std::size_t TemporaryNameExtra = 10; // "." and ".%08x"
    posix::Descriptor held_;
    std::string prefix_;
    std::string base_;
    std::random_device random_;
};

// Where the file system allows it and the file can be named later, it has
// no name while it is written, so that nothing is left behind whatever ends
// the program, and gets one only to be renamed over the list at once. Else
// it is a hidden file beside the list, which a terminating signal removes
// (interruption::removeFileAt: the one file the signal clean-up knows, so
// one temporary file at a time, each named, renamed and removed only while
// an interruption::EndingHeld lives). A signal that comes while a named
// file is made, renamed or removed waits for that, so that it finds either
// no file or one it knows.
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

    // Gives the file the owner, group, extended attributes (the ACL too) and
    // mode of the old list at oldPath, whose stat is old, before it holds
    // the list. It was made with at most the old file's permissions, and
    // each step only gives it what the old file had. A medium that keeps no
    // owner or mode (FAT, NTFS without a user map, an SMB share) refuses to
    // change them, as it does for "cp": the file keeps what the medium gives
    // it. Throws EWriteError when the ACL cannot be copied, since the list
    // would then be open to others than before.
    void takeMetadataOf(const std::string &oldPath, const struct stat &old);

    // Throws EWriteError when not every byte was written (a file has no
    // reader to go away).
    void write(std::string_view bytes);

    // Puts the written file in place of the list, which it replaces whole.
    // 0, or the errno of the step that failed: the list then holds what it
    // held before.
    int commit();

private:
    int linkUnnamed();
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

#endif

} // namespace talvino
