/*
 * Runs a FUSE server as a child process and learns from a changed device number that its mount is
 * up; the pid returned on mounting goes to unmounting, which reaps the child.
 */
#include "slow_mount.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

pid_t mountSlow(const std::string &source, const std::string &mountpoint)
{
    ::mkdir(mountpoint.c_str(), 0755);
    struct stat before {};
    ::stat(mountpoint.c_str(), &before);
    const pid_t server = ::fork();
    if (server == 0) {
        ::execl(SLOW_FS, SLOW_FS, source.c_str(), mountpoint.c_str(), "2", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // Polls up to 100 times, 50 ms apart, so about 5 s pass before the mount is given up.
    for (int i = 0; i < 100; ++i) {
        struct stat now {};
        if (::stat(mountpoint.c_str(), &now) == 0 && now.st_dev != before.st_dev)
            return server;
        ::usleep(50000);
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return -1;
}

void unmountSlow(const std::string &mountpoint, pid_t server)
{
    const std::string command = "fusermount3 -u '" + mountpoint + "'";
    if (std::system(command.c_str()) != 0)
        ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
}

} // namespace bench
