// Winsock.
#include "netsocket.h"
#include "netsocket_platform.h"

#include "platform/deadline.h"
#include "wakeup.h"

// Winsock 2 before anything that includes windows.h, which would bring in the old Winsock.
#include <winsock2.h>

#include <mstcpip.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace NetSocket {

namespace {

// The program uses no other network library that would start Winsock. Started once and never
// stopped: a lookup thread may still be at work while the program ends.
bool winsockStarted()
{
    static const bool started = [] {
        WSADATA data {};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

void setOption(SOCKET s, int level, int name, int value)
{
    setsockopt(s, level, name, reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

namespace Platform {

std::vector<Endpoint> lookUp(const QByteArray &host, quint16 port, bool literalOnly)
{
    if (!winsockStarted())
        return {};
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = (literalOnly ? AI_NUMERICHOST : 0) | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return {};
    std::vector<Endpoint> endpoints;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_addr && (a->ai_family == AF_INET || a->ai_family == AF_INET6))
            endpoints.push_back({QByteArray(reinterpret_cast<const char *>(a->ai_addr), int(a->ai_addrlen))});
    }
    freeaddrinfo(found);
    return endpoints;
}

Handle openFor(const Endpoint &to)
{
    if (!winsockStarted() || to.socketAddress.size() < qsizetype(sizeof(ADDRESS_FAMILY)))
        return kNoSocket;
    const auto *address = reinterpret_cast<const sockaddr *>(to.socketAddress.constData());
    // Not inherited, so a program started later cannot keep the connection alive.
    const SOCKET s = WSASocketW(address->sa_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return kNoSocket;
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return kNoSocket;
    }
    // Each byte of a frame leaves at once, not after the acknowledgement of the one before.
    setOption(s, IPPROTO_TCP, TCP_NODELAY, 1);
    // A peer that vanished while the connection sat idle is noticed, so the next frame connects
    // afresh instead of being lost on a dead connection.
    tcp_keepalive keepalive {1, 10000, 5000};
    DWORD returned = 0;
    WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepalive, sizeof keepalive, nullptr, 0, &returned, nullptr, nullptr);
    return static_cast<Handle>(s);
}

Connecting startConnect(Handle socket, const Endpoint &to)
{
    const auto *address = reinterpret_cast<const sockaddr *>(to.socketAddress.constData());
    if (connect(static_cast<SOCKET>(socket), address, int(to.socketAddress.size())) == 0)
        return Connecting::Connected;
    return WSAGetLastError() == WSAEWOULDBLOCK ? Connecting::InProgress : Connecting::Failed;
}

bool connectionStands(Handle socket)
{
    int error = 0;
    int length = sizeof error;
    return getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0
           && error == 0;
}

ReceiveResult receiveSome(Handle socket, char *buffer, qsizetype size, qsizetype &got)
{
    got = 0;
    const int n = recv(static_cast<SOCKET>(socket), buffer, int(std::min<qsizetype>(size, 1 << 20)), 0);
    if (n > 0) {
        got = n;
        return ReceiveResult::Received;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return ReceiveResult::Nothing;
    return ReceiveResult::Closed;
}

void waitReadableOrWoken(Handle socket, Wakeup &wakeup, std::chrono::milliseconds timeout)
{
    HANDLE event = reinterpret_cast<HANDLE>(wakeup.handle());
    // A socket and an event cannot be waited for together without changing how the socket
    // reports: the socket is looked at in short steps, the wake-up call is the sleep between them.
    const QDeadlineTimer deadline(timeout);
    const DWORD step = timeout > std::chrono::milliseconds(2000) ? 50 : 5;
    const SOCKET s = static_cast<SOCKET>(socket);
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval now {0, 0};
        if (select(0, &readable, nullptr, nullptr, &now) != 0)
            return;
        if (deadline.hasExpired())
            return;
        const DWORD left = DWORD(Deadline::waitMilliseconds(deadline));
        if (::WaitForSingleObject(event, std::min(left, step)) == WAIT_OBJECT_0)
            return;
    }
}

} // namespace Platform

void close(Handle socket)
{
    if (socket != kNoSocket)
        closesocket(static_cast<SOCKET>(socket));
}

} // namespace NetSocket
