// BSD sockets as Linux has them.
#include "netsocket.h"

#include "wakeup.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace NetSocket {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSendBufferBytes = 65536;
// How often a wait that may be told to stop looks at the request.
constexpr std::chrono::milliseconds kStopCheck{10};

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::vector<Endpoint> lookUp(const QByteArray &host, quint16 port, int flags)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags | AI_NUMERICSERV;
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

// Waits until `events` or an error is reported on the socket, or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p {fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

void setOption(int fd, int level, int name, int value)
{
    ::setsockopt(fd, level, name, &value, sizeof value);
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
    const auto deadline = Clock::now() + timeout;
    const auto *address = reinterpret_cast<const sockaddr *>(to.socketAddress.constData());
    if (to.socketAddress.size() < qsizetype(sizeof(sa_family_t)))
        return kNoSocket;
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

    int result = ::connect(fd, address, static_cast<socklen_t>(to.socketAddress.size()));
    // An interrupted attempt goes on in the background, like one in progress. It is waited for in
    // short steps when the caller may be told to stop meanwhile.
    if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        bool ready = false;
        while (!ready && !(stop && stop->load()) && remainingMs(deadline) > 0) {
            const auto step = stop ? std::min(deadline, Clock::now() + kStopCheck) : deadline;
            ready = waitFor(fd, POLLOUT, step);
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (ready && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            result = 0;
    }
    if (result != 0) {
        ::close(fd);
        return kNoSocket;
    }
    return fd;
}

SendResult sendByte(Handle socket, char byte, std::chrono::milliseconds timeout)
{
    const int fd = static_cast<int>(socket);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const ssize_t n = ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == 1)
            return SendResult::Sent;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return SendResult::Failed;
        // The send buffer is full: the peer does not read. Wait for room as a stalled serial line
        // is waited for, no longer.
        if (remainingMs(deadline) <= 0 || !waitFor(fd, POLLOUT, deadline))
            return SendResult::TimedOut;
    }
}

bool discardReceived(Handle socket)
{
    const int fd = static_cast<int>(socket);
    char buffer[4096];
    // Bounded, so a peer that never stops sending cannot hold the writer here; what is left waits
    // for the next frame.
    for (int round = 0; round < 64; ++round) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

ReceiveResult receive(Handle socket, QByteArray &bytes, qsizetype maxSize)
{
    const int fd = static_cast<int>(socket);
    bytes.resize(maxSize);
    for (;;) {
        const ssize_t n = ::recv(fd, bytes.data(), static_cast<size_t>(maxSize), MSG_DONTWAIT);
        if (n > 0) {
            bytes.truncate(n);
            return ReceiveResult::Received;
        }
        bytes.clear();
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReceiveResult::Nothing;
        return ReceiveResult::Closed;
    }
}

void waitReadable(Handle socket, Wakeup &wakeup, std::chrono::milliseconds timeout)
{
    if (socket == kNoSocket) {
        wakeup.wait(timeout);
        return;
    }
    pollfd p[2] = {{static_cast<int>(wakeup.handle()), POLLIN, 0}, {static_cast<int>(socket), POLLIN, 0}};
    const auto deadline = Clock::now() + timeout;
    int n = 0;
    do {
        n = ::poll(p, 2, remainingMs(deadline));
    } while (n < 0 && errno == EINTR);
    if (p[0].revents)
        wakeup.clear();
}

void close(Handle socket)
{
    if (socket != kNoSocket)
        ::close(static_cast<int>(socket));
}

} // namespace NetSocket
