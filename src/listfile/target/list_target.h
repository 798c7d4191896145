#pragma once

#include "browse/folder_tree.h"
#include "listfile/list_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvino {

// Where a list goes, decided once for the window and the command line alike.
enum class ListTargetKind {
    standardOutput, // "-"
    openDescriptor, // /dev/stdout, /dev/fd/3 and the like: the file already open
    replaceFile, // a regular file, new or replaced whole
    overwriteFile, // a regular file that may be written but not replaced
    writeInto, // a character device or FIFO, written into as it is
};

struct ListTarget {
    ListTargetKind kind = ListTargetKind::replaceFile;
    std::string path; // as given; failures quote it
    std::string filePath; // what is written: for a file, symlinks followed
    int descriptor = -1; // for standardOutput and openDescriptor
    // The file checked, for overwriteFile: the one written must be it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // What filePath needs open while the target is used: on POSIX the
    // folder of a list deeper than one call reaches (PATH_MAX), which
    // filePath then names through /proc/self/fd.
    std::shared_ptr<const void> held;
};

// The rule for every list target, decided before the list is made. An MP3
// is never a target: a name ending in ".mp3" in any letter case (the given
// one or the one the system really writes), or the same file as any of the
// listed files names in folder, is refused with EMp3TargetError. What is no
// file to write (an empty name, one holding a NUL byte, a folder, a block
// device, a socket that is no pipe's) and what cannot be written is refused
// with EFCreateError at once, not after every file was read. Standard
// output ("-") and the names of descriptors the program was given when it
// started mean those very descriptors. A
// file is replaced whole where that is allowed, else written in place as
// the shell's ">" would write it. Nothing is written here; each system's
// rule is described with its code.
ListTarget checkListTarget(const std::string &path, const ListSource &listed);

// The same for the names in one folder, or none.
ListTarget checkListTarget(const std::string &path, const std::string &folder = {},
                           const std::vector<std::string> &names = {});

// The same rule for the files of a tree. Where the folder read told each
// file's identity (POSIX), that is what the target is compared with: no
// listed file is looked at again.
ListTarget checkListTarget(const std::string &path, const FolderTree &listed);

// Whether standard error is a file this rule takes for an MP3, as it would
// take it for a list's target: on POSIX by the name the system gives the
// descriptor, by the names it has besides (hard links, bind mounts) and, where
// it has such, by its bytes; on Windows by its handle's final path and the
// names of its hard links. Asked once, before the program writes anything
// there, so that it can write its messages nowhere instead; that first answer
// holds, and standard error's names (/dev/stderr, /dev/fd/2) stay refused as
// list targets as that MP3 was.
bool standardErrorIsMp3();

} // namespace talvino
