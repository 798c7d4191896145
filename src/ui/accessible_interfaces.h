#pragma once

namespace talvino {

// What screen readers are told that Qt's own interfaces do not say: the main
// window is a window (frame), not a filler, and the drive box is named after
// what it is, not after the row it shows (Qt names a combo box on Linux by
// its current text). Installed once, before any interface of the window's
// controls is asked for.
void installAccessibleInterfaces();

} // namespace talvino
