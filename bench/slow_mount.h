#pragma once

#include <string>
#include <sys/types.h>

namespace bench {

// Mounts the slow view of source (2 ms on every open and read) on
// mountpoint; returns the server's pid, or -1 where FUSE cannot mount.
pid_t mountSlow(const std::string &source, const std::string &mountpoint);

// Unmounts it and waits for the server.
void unmountSlow(const std::string &mountpoint, pid_t server);

} // namespace bench
