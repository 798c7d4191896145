#pragma once

#include <cstddef>

// A temporary file beside a list is named after the list, hidden as the
// system hides files, with an ending that differs from one try to the next.
namespace talvino::temporaryNames {

// How many names are tried before making one counts as failed: only a
// folder that refuses them all runs out.
inline constexpr int Attempts = 100;

// At most this much of the list's own name goes into the temporary one, so
// that it stays within the 255 characters a name may have.
inline constexpr std::size_t NameKept = 200;

} // namespace talvino::temporaryNames
