#pragma once

#include <functional>
#include <optional>
#include <string>

namespace talvino {

// Walks from path along the symlinks it names, one link at a time, as the
// system follows them, also to a dangling last one; folders on the way stay
// as they are. Each path on the way goes to stop, path itself first; the
// walk ends at the first for which stop is true, else at the first that is
// no symlink, and gives that path. Nothing after as many links as the
// system follows (a loop). A link that cannot be read refuses the target
// given as path (EFCreateError).
std::optional<std::string> walkLinks(const std::string &path, const std::function<bool(const std::string &)> &stop);

// The file that path really names, once every symlink is followed. A loop
// of symlinks refuses it (EFCreateError).
std::string followLinks(const std::string &path);

} // namespace talvino
