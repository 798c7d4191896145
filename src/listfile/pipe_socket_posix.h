#pragma once

namespace talvino {

// Whether the socket open as fd is a pipe's: an unnamed pair of local
// sockets from which nothing can come back, as some shells make their
// pipes. A connection to a server (the window's own X connection, say) is
// none.
bool isPipeSocket(int fd);

} // namespace talvino
