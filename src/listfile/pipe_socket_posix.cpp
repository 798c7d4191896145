/*
 * Checks the socket's type, then both ends' names, then a read, and answers false at the first
 * mismatch.
 */
#include "listfile/pipe_socket_posix.h"

#include <initializer_list>
#include <sys/socket.h>

namespace talvino {

bool isPipeSocket(int fd)
{
    int type = 0;
    socklen_t size = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
        return false;
    for (const auto name : {::getsockname, ::getpeername}) {
        sockaddr_storage address{};
        size = sizeof address;
        // An unnamed end gives back its family alone; a longer address holds a name.
        if (name(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0 || address.ss_family != AF_UNIX
            || size > sizeof(sa_family_t))
            return false;
    }
    // Nothing can come back: a read finds the end at once.
    char byte = 0;
    // A silent but open peer gives -1 without blocking; waiting data gives 1 and stays queued.
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

} // namespace talvino
