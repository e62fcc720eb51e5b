// Winsock.
#include "netsocket.h"

#include "wakeup.h"

// Winsock 2 before anything that includes windows.h, which would bring in the old Winsock.
#include <winsock2.h>

#include <mstcpip.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace NetSocket {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait that may be told to stop looks at the request.
constexpr std::chrono::milliseconds kStopCheck{10};

long remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<long>(left) : 0;
}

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

std::vector<Endpoint> lookUp(const QByteArray &host, quint16 port, int flags)
{
    if (!winsockStarted())
        return {};
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags | AI_NUMERICSERV;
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

// select() rather than WSAPoll: WSAPoll does not report a connection attempt that failed on
// Windows versions before 10 2004. A failed attempt shows in the exception set.
enum class Ready { Yes, Failed, TimedOut };
Ready waitWritable(SOCKET s, Clock::time_point deadline)
{
    const long ms = remainingMs(deadline);
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval wait {ms / 1000, (ms % 1000) * 1000};
    const int n = select(0, nullptr, &writable, &failed, &wait);
    if (n == 0)
        return Ready::TimedOut;
    if (n < 0 || FD_ISSET(s, &failed))
        return Ready::Failed;
    return Ready::Yes;
}

void setOption(SOCKET s, int level, int name, int value)
{
    setsockopt(s, level, name, reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

std::vector<Endpoint> resolve(const QByteArray &host, quint16 port)
{
    return lookUp(host, port, 0);
}

std::vector<Endpoint> resolveLiteral(const QByteArray &host, quint16 port)
{
    return lookUp(host, port, AI_NUMERICHOST);
}

Handle connectWithin(const Endpoint &to, std::chrono::milliseconds timeout, const std::atomic<bool> *stop)
{
    if (!winsockStarted() || to.socketAddress.size() < qsizetype(sizeof(ADDRESS_FAMILY)))
        return kNoSocket;
    const auto deadline = Clock::now() + timeout;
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

    bool connected = connect(s, address, int(to.socketAddress.size())) == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        // Waited for in short steps when the caller may be told to stop meanwhile.
        Ready ready = Ready::TimedOut;
        while (ready == Ready::TimedOut && !(stop && stop->load()) && remainingMs(deadline) > 0)
            ready = waitWritable(s, stop ? std::min(deadline, Clock::now() + kStopCheck) : deadline);
        int error = 0;
        int length = sizeof error;
        connected = ready == Ready::Yes
                    && getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0 && error == 0;
    }
    if (!connected) {
        closesocket(s);
        return kNoSocket;
    }
    return static_cast<Handle>(s);
}

SendResult sendByte(Handle socket, char byte, std::chrono::milliseconds timeout)
{
    const SOCKET s = static_cast<SOCKET>(socket);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Windows raises no signal on a closed connection: no flag is needed.
        const int n = send(s, &byte, 1, 0);
        if (n == 1)
            return SendResult::Sent;
        if (n != SOCKET_ERROR || WSAGetLastError() != WSAEWOULDBLOCK)
            return SendResult::Failed;
        // The send buffer is full: the peer does not read. Wait for room as a stalled serial line
        // is waited for, no longer.
        if (remainingMs(deadline) <= 0)
            return SendResult::TimedOut;
        switch (waitWritable(s, deadline)) {
        case Ready::Yes:
            break;
        case Ready::TimedOut:
            return SendResult::TimedOut;
        case Ready::Failed:
            return SendResult::Failed;
        }
    }
}

bool discardReceived(Handle socket)
{
    const SOCKET s = static_cast<SOCKET>(socket);
    char buffer[4096];
    // Bounded, so a peer that never stops sending cannot hold the writer here; what is left waits
    // for the next frame.
    for (int round = 0; round < 64; ++round) {
        const int n = recv(s, buffer, sizeof buffer, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return false;
        return WSAGetLastError() == WSAEWOULDBLOCK;
    }
    return true;
}

ReceiveResult receive(Handle socket, QByteArray &bytes, qsizetype maxSize)
{
    const SOCKET s = static_cast<SOCKET>(socket);
    bytes.resize(maxSize);
    const int n = recv(s, bytes.data(), int(std::min<qsizetype>(maxSize, 1 << 20)), 0);
    if (n > 0) {
        bytes.truncate(n);
        return ReceiveResult::Received;
    }
    bytes.clear();
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return ReceiveResult::Nothing;
    return ReceiveResult::Closed;
}

void waitReadable(Handle socket, Wakeup &wakeup, std::chrono::milliseconds timeout)
{
    if (socket == kNoSocket) {
        wakeup.wait(timeout);
        return;
    }
    HANDLE event = reinterpret_cast<HANDLE>(wakeup.handle());
    // A socket and an event cannot be waited for together without changing how the socket
    // reports: the socket is looked at in short steps, the wake-up call is the sleep between them.
    const auto deadline = Clock::now() + timeout;
    const DWORD step = timeout > std::chrono::milliseconds(2000) ? 50 : 5;
    const SOCKET s = static_cast<SOCKET>(socket);
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval now {0, 0};
        if (select(0, &readable, nullptr, nullptr, &now) != 0)
            return;
        const long left = remainingMs(deadline);
        if (left <= 0)
            return;
        if (::WaitForSingleObject(event, DWORD(std::min<long>(left, long(step)))) == WAIT_OBJECT_0)
            return;
    }
}

void close(Handle socket)
{
    if (socket != kNoSocket)
        closesocket(static_cast<SOCKET>(socket));
}

} // namespace NetSocket
