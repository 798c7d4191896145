#pragma once

#include "platform/windows/win32.h"

namespace talvino {

// What stands where a list is to go and is never replaced: a folder, or a
// file marked read-only, which no user may write, an administrator
// neither. The target rule and the writer both ask this, the writer again
// just before it writes.
inline bool refusesList(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

} // namespace talvino
