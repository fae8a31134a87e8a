// Loopback ports for tests: one that is free to listen on, and one where every connection is
// refused for as long as the test process runs.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port that was free a moment ago, for a server to listen on; 0 when none was found.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A port merely closed after a probe listen goes back to the pool, where a fake server of
// another test running beside this one may get it and receive this test's retries; a socket
// kept bound without listening refuses every connection and keeps the port from anyone else.
// 0 when no port could be bound. The socket stays open until the process ends.
inline quint16 refusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(address.sin_port);
}
