// Taking connections on Winsock.
#include "acceptedsocket.h"

#include <QSocketNotifier>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

// Windows 10 (1709 on) takes the three times as socket options, like POSIX; older systems only the
// two times of SIO_KEEPALIVE_VALS. MinGW's headers predate the options, so their numbers are here.
#ifndef TCP_KEEPIDLE
#define TCP_KEEPIDLE 3
#endif
#ifndef TCP_KEEPCNT
#define TCP_KEEPCNT 16
#endif
#ifndef TCP_KEEPINTVL
#define TCP_KEEPINTVL 17
#endif

namespace AcceptedSocket {

Result take(qintptr listening)
{
    for (;;) {
        sockaddr_storage from{};
        int length = sizeof from;
        const SOCKET socket = ::accept(static_cast<SOCKET>(listening), reinterpret_cast<sockaddr *>(&from), &length);
        if (socket != INVALID_SOCKET) {
            // A connection taken from a socket that the event loop watches inherits that watch, and
            // while it has one it cannot be configured. A notifier of its own, on and off again,
            // ends it, as Qt does for the connections it takes itself.
            QSocketNotifier inherited(static_cast<qintptr>(socket), QSocketNotifier::Read);
            inherited.setEnabled(true);
            inherited.setEnabled(false);
            return {static_cast<qintptr>(socket), 0, QHostAddress(reinterpret_cast<const sockaddr *>(&from))};
        }
        const int error = ::WSAGetLastError();
        switch (error) {
        case WSAEWOULDBLOCK:
            return {};
        // Gone before it was taken, or interrupted: the next one may be fine.
        case WSAECONNRESET:
        case WSAEINTR:
            continue;
        default:
            return {-1, error, {}};
        }
    }
}

bool setKeepAlive(qintptr descriptor, const KeepAlive &keepAlive)
{
    const SOCKET socket = static_cast<SOCKET>(descriptor);
    const BOOL on = TRUE;
    if (::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char *>(&on), sizeof on) != 0)
        return false;
    const DWORD idle = static_cast<DWORD>(keepAlive.idle.count());
    const DWORD interval = static_cast<DWORD>(keepAlive.interval.count());
    const DWORD probes = static_cast<DWORD>(keepAlive.probes);
    const auto set = [socket](int name, const DWORD &value) {
        return ::setsockopt(socket, IPPROTO_TCP, name, reinterpret_cast<const char *>(&value), sizeof value) == 0;
    };
    if (set(TCP_KEEPIDLE, idle) && set(TCP_KEEPINTVL, interval) && set(TCP_KEEPCNT, probes))
        return true;
    // An older system: the two times, in milliseconds; the probes stay at its own ten.
    tcp_keepalive values{};
    values.onoff = 1;
    values.keepalivetime = static_cast<ULONG>(idle * 1000);
    values.keepaliveinterval = static_cast<ULONG>(interval * 1000);
    DWORD returned = 0;
    return ::WSAIoctl(socket, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr) == 0;
}

bool keepAliveIsOn(qintptr descriptor)
{
    DWORD value = 0;
    int length = sizeof value;
    return ::getsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<char *>(&value),
               &length) == 0
        && value != 0;
}

std::optional<KeepAlive> keepAliveOf(qintptr descriptor)
{
    const SOCKET socket = static_cast<SOCKET>(descriptor);
    const auto option = [socket](int name) -> std::optional<int> {
        DWORD value = 0;
        int length = sizeof value;
        if (::getsockopt(socket, IPPROTO_TCP, name, reinterpret_cast<char *>(&value), &length) != 0)
            return std::nullopt;
        return static_cast<int>(value);
    };
    const std::optional<int> idle = option(TCP_KEEPIDLE);
    const std::optional<int> interval = option(TCP_KEEPINTVL);
    const std::optional<int> probes = option(TCP_KEEPCNT);
    // Zero times are what a system gives that takes the options and keeps nothing of them.
    if (!idle || !interval || !probes || *idle == 0)
        return std::nullopt;
    return KeepAlive{std::chrono::seconds(*idle), std::chrono::seconds(*interval), *probes};
}

qint64 unreadBytes(qintptr descriptor)
{
    u_long count = 0;
    return ::ioctlsocket(static_cast<SOCKET>(descriptor), FIONREAD, &count) == 0 ? qint64(count) : 0;
}

void close(qintptr descriptor)
{
    ::closesocket(static_cast<SOCKET>(descriptor));
}

} // namespace AcceptedSocket
