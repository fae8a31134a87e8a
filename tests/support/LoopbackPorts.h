// Loopback ports for tests: one kept free for this test's own server to listen on, and one where
// every connection is refused for as long as the test process runs.
#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback_ports_detail {

// A loopback TCP socket bound to a port of the kernel's choosing and never listening, open until
// the process ends; 0 when none could be bound. With `reusable`, SO_REUSEADDR is set on it.
inline quint16 bindHeldSocket(bool reusable)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if ((reusable && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(address.sin_port);
}

} // namespace loopback_ports_detail

// A port kept for a server of this test to listen on; 0 when none was found. A probe merely
// closed would hand the port back to the pool, where a test running beside this one could take
// it before the server binds. Instead a socket stays bound there, not listening, with
// SO_REUSEADDR: Linux lets another SO_REUSEADDR socket bind and listen beside it (Qt's servers
// set that option, and so does rigctld), while the kernel's choice of a free port for anyone
// else, a connection's own port included, skips it. Connections to it are refused while no
// server listens. The socket stays open until the process ends.
inline quint16 freeLoopbackPort()
{
    return loopback_ports_detail::bindHeldSocket(true);
}

// A port merely closed after a probe listen goes back to the pool, where a fake server of
// another test running beside this one may get it and receive this test's retries; a socket
// kept bound without listening refuses every connection and keeps the port from anyone else.
// 0 when no port could be bound. The socket stays open until the process ends.
inline quint16 refusedLoopbackPort()
{
    return loopback_ports_detail::bindHeldSocket(false);
}
