#pragma once

#include <string>
#include <sys/stat.h>

// What the user may do with a list and its folder, asked of the system as
// the writer will meet it: with the effective user's rights, root's too.
namespace talvino {

// Whether the user may write the file at path.
bool mayWrite(const std::string &path);

// A read-only list is never replaced nor written, also not by root, who may
// write anything: one without any write permission counts as read-only, as
// does one the user may not write. file is its stat. The target rule and
// the writer both ask this, the writer again just before it writes.
bool isReadOnlyList(const std::string &path, const struct stat &file);

// Whether the file or folder is append-only or immutable (chattr +a, +i):
// nothing may replace, rename or shorten it, also not root.
bool isProtected(const std::string &path);

// Whether a new file can be made in folder: an unnamed one is made and
// dropped again, which leaves nothing behind. Where the file system makes
// no unnamed files, the folder's permissions tell.
bool folderTakesNewFile(const std::string &folder);

// A sticky folder (/tmp) lets only the owner of a file, of the folder, or
// root remove the file or rename another over it.
bool mayRenameOver(const struct stat &folder, const struct stat &file);

// Whether the shell's ">" may open the file in its folder. Linux keeps
// anyone from opening, in a sticky folder that others may write, a file
// that belongs neither to them nor to the folder's owner, when
// fs.protected_regular says so: such a file may be a trap, not a list.
bool shellMayOpen(const struct stat &folder, const struct stat &file);

} // namespace talvino
