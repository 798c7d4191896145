#pragma once

#include <QString>

#include <string_view>

namespace talvino {

// Writes bytes as the file at path, whole or not at all: the bytes go to a
// temporary file in the same folder, which is flushed to disk and only then
// renamed over path. On any failure path keeps what it held before and no
// temporary file is left.
// Throws EFCreateError when the file cannot be created, EWriteError when
// the write or the final rename fails.
void WriteListFile(const QString &path, std::string_view bytes);

} // namespace talvino
