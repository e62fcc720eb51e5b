// BSD sockets as Linux has them.
#include "netsocket.h"
#include "netsocket_platform.h"

#include "platform/pollwait.h"
#include "wakeup.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace NetSocket {

namespace {

constexpr int kSendBufferBytes = 65536;

void setOption(int fd, int level, int name, int value)
{
    ::setsockopt(fd, level, name, &value, sizeof value);
}

} // namespace

namespace Platform {

std::vector<Endpoint> lookUp(const QByteArray &host, quint16 port, bool literalOnly)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = (literalOnly ? AI_NUMERICHOST : 0) | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return {};
    std::vector<Endpoint> endpoints;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_addr && (a->ai_family == AF_INET || a->ai_family == AF_INET6))
            endpoints.push_back({QByteArray(reinterpret_cast<const char *>(a->ai_addr), a->ai_addrlen)});
    }
    ::freeaddrinfo(found);
    return endpoints;
}

Handle openFor(const Endpoint &to)
{
    if (to.socketAddress.size() < qsizetype(sizeof(sa_family_t)))
        return kNoSocket;
    const auto *address = reinterpret_cast<const sockaddr *>(to.socketAddress.constData());
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return kNoSocket;
    // A frame is a handful of bytes written one by one: each must leave at once, not wait for the
    // acknowledgement of the one before.
    setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    // A bounded buffer: a peer that stopped reading soon looks like a stalled serial line, instead
    // of megabytes of old clicks piling up to reach the television all at once when it reads
    // again. Still room for far more one-byte segments than a slow network keeps in flight.
    setOption(fd, SOL_SOCKET, SO_SNDBUF, kSendBufferBytes);
    // The connection may sit idle for hours between clicks. A peer that vanished without a word
    // (a board that lost power) is noticed while idle, so the next frame connects afresh instead
    // of being lost on a dead connection, and unacknowledged bytes do not keep one alive for the
    // quarter of an hour of the system's default.
    setOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    setOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, 10);
    setOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, 5);
    setOption(fd, IPPROTO_TCP, TCP_KEEPCNT, 3);
    setOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, 20000);
    return fd;
}

Connecting startConnect(Handle socket, const Endpoint &to)
{
    const auto *address = reinterpret_cast<const sockaddr *>(to.socketAddress.constData());
    if (::connect(static_cast<int>(socket), address, static_cast<socklen_t>(to.socketAddress.size())) == 0)
        return Connecting::Connected;
    // An interrupted attempt goes on in the background, like one in progress.
    return errno == EINPROGRESS || errno == EINTR ? Connecting::InProgress : Connecting::Failed;
}

bool connectionStands(Handle socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

ReceiveResult receiveSome(Handle socket, char *buffer, qsizetype size, qsizetype &got)
{
    got = 0;
    for (;;) {
        const ssize_t n = ::recv(static_cast<int>(socket), buffer, static_cast<size_t>(size), MSG_DONTWAIT);
        if (n > 0) {
            got = n;
            return ReceiveResult::Received;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReceiveResult::Nothing;
        return ReceiveResult::Closed;
    }
}

void waitReadableOrWoken(Handle socket, Wakeup &wakeup, std::chrono::milliseconds timeout)
{
    pollfd p[2] = {{static_cast<int>(wakeup.handle()), POLLIN, 0}, {static_cast<int>(socket), POLLIN, 0}};
    pollUntil(p, 2, QDeadlineTimer(timeout));
    if (p[0].revents)
        wakeup.clear();
}

} // namespace Platform

void close(Handle socket)
{
    if (socket != kNoSocket)
        ::close(static_cast<int>(socket));
}

} // namespace NetSocket
