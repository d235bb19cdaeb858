#pragma once
// A libmodbus TCP context listening on a free port of loopback, for the tests' Modbus peers.
#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace PressconTest {

// Makes `ctx` and its listening socket; `port` is the port the system chose. The socket,
// or -1 when either could not be made (`ctx` may then be set and is the caller's to free).
inline int listenOnLoopback(modbus_t*& ctx, int backlog, int& port)
{
    ctx = modbus_new_tcp("127.0.0.1", 0);
    if (!ctx)
        return -1;
    const int fd = modbus_tcp_listen(ctx, backlog);
    if (fd < 0)
        return -1;
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    return fd;
}

} // namespace PressconTest
