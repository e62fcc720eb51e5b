// Taking connections on POSIX.
#include "acceptedsocket.h"

#include "socketerrors.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace AcceptedSocket {

// Each call yields at most one connection. An empty queue gives a default Result, and that needs a
// non-blocking listening socket, since accept4 on a blocking one would wait instead.
Result take(qintptr listening)
{
    for (;;) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        // SOCK_CLOEXEC marks the descriptor in the same step that creates it, so a program started
        // from another thread at that moment cannot inherit it.
        const int fd = ::accept4(static_cast<int>(listening), reinterpret_cast<sockaddr *>(&from), &length, SOCK_CLOEXEC);
        if (fd >= 0)
            return {fd, 0, QHostAddress(reinterpret_cast<const sockaddr *>(&from))};
        // Tested outside the switch because the two names share one value on Linux, where two case
        // labels would not compile.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {};
        switch (errno) {
        // Gone before it was taken, or interrupted: the next one may be fine.
        case ECONNABORTED:
        case EINTR:
        case EPROTO:
            continue;
        default:
            return {-1, SocketErrors::fromErrno(errno), {}};
        }
    }
}

// The chain stops at the first option refused and leaves the earlier ones set, so false can still
// mean that keep-alive is on. With idle 60 s, interval 10 s and 5 probes, a silent peer is given
// up after about 60 + 5 * 10 = 110 s.
bool setKeepAlive(qintptr descriptor, const KeepAlive &keepAlive)
{
    const int fd = static_cast<int>(descriptor);
    const int on = 1;
    const int idle = static_cast<int>(keepAlive.idle.count());
    const int interval = static_cast<int>(keepAlive.interval.count());
    const int probes = keepAlive.probes;
    return ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0
        && ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0
        && ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0
        && ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
}

bool keepAliveIsOn(qintptr descriptor)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_KEEPALIVE, &value, &length) == 0 && value != 0;
}

// All three values or none. They say nothing of whether keep-alive is switched on; keepAliveIsOn()
// answers that.
std::optional<KeepAlive> keepAliveOf(qintptr descriptor)
{
    const int fd = static_cast<int>(descriptor);
    const auto option = [fd](int name) -> std::optional<int> {
        int value = 0;
        socklen_t length = sizeof value;
        if (::getsockopt(fd, IPPROTO_TCP, name, &value, &length) != 0)
            return std::nullopt;
        return value;
    };
    const std::optional<int> idle = option(TCP_KEEPIDLE);
    const std::optional<int> interval = option(TCP_KEEPINTVL);
    const std::optional<int> probes = option(TCP_KEEPCNT);
    if (!idle || !interval || !probes)
        return std::nullopt;
    return KeepAlive{std::chrono::seconds(*idle), std::chrono::seconds(*interval), *probes};
}

// A failed query also gives 0, so 0 does not prove that the descriptor is still good.
qint64 unreadBytes(qintptr descriptor)
{
    int count = 0;
    return ::ioctl(static_cast<int>(descriptor), FIONREAD, &count) == 0 ? count : 0;
}

void close(qintptr descriptor)
{
    ::close(static_cast<int>(descriptor));
}

} // namespace AcceptedSocket
