#pragma once

namespace talvino {

// The whole of talvino-liste, from the standard streams' guard on: reads
// the command line, writes the list or what went wrong, and returns the
// exit status (0, 1 for a failure, 2 for a wrong call).
int listeMain(int argc, char **argv);

} // namespace talvino
