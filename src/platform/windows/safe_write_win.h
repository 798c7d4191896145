#pragma once

#include <string>
#include <string_view>

namespace talvino {

// How writing a file whole failed: it could not be created (the name is
// refused, the folder is missing, the target is a folder or read-only, ...)
// or its bytes could not be stored and put in place.
enum class SafeWriteFailureWin { None, Create, Write };

struct SafeWriteResultWin {
    SafeWriteFailureWin failure = SafeWriteFailureWin::None;
    unsigned long error = 0; // the Windows error number behind the failure
};

// Writes bytes as the file at path, whole or not at all. The bytes go to a
// new temporary file beside the target, shared with nobody, which is flushed
// to the disk and only then moved over the target in one step. On any
// failure the target keeps what it held before and the temporary file is
// removed again.
// A target whose name ends in ".mp3" (any letter case, also when Windows
// would drop trailing dots or blanks), or that names a stream of a file, is
// refused without touching anything: an MP3 file is never written.
SafeWriteResultWin writeFileSafelyWin(const std::wstring &path, std::string_view bytes);

} // namespace talvino
