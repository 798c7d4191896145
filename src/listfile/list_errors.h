#pragma once

#include "common/exception.h"

#include <string>

namespace talvino {

// The list file cannot be created: its folder is missing or not writable,
// the name is a folder, and the like.
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string &path) : Exception("Datei " + path + " kann nicht erstellt werden") {}
};

// Writing the list file, or putting it in place, failed.
class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream-Write-Fehler") {}
};

} // namespace talvino
