#pragma once

namespace talvino {

// Puts standard output into binary mode, so that list bytes reach it
// unchanged: in the default text mode every LF would gain a CR.
void setStandardOutputBinaryWin();

} // namespace talvino
