#include "common/interruption.h"

namespace talvino::interruption {

// Windows has no such signals; a console's Ctrl+C is left to the system.

void removeFileAt(int, const char *) {}

void keepFile() {}

void setEndingCleanUp(void (*)()) {}

EndingHeld::EndingHeld() = default;

EndingHeld::~EndingHeld() = default;

void setLineOpen(bool) {}

} // namespace talvino::interruption
