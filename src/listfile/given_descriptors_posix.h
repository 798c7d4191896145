#pragma once

namespace talvino {

// Whether fd was open when the program started: only such a descriptor is
// its caller's (a shell's redirection) to name as a list's target, not one
// the program, Qt or a thread opened later.
bool givenAtStart(int fd);

} // namespace talvino
