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

KeepAlive keepAliveOf(qintptr descriptor)
{
    const SOCKET socket = static_cast<SOCKET>(descriptor);
    const auto option = [socket](int level, int name) {
        DWORD value = 0;
        int length = sizeof value;
        return ::getsockopt(socket, level, name, reinterpret_cast<char *>(&value), &length) == 0 ? int(value) : 0;
    };
    if (option(SOL_SOCKET, SO_KEEPALIVE) == 0)
        return {};
    return {std::chrono::seconds(option(IPPROTO_TCP, TCP_KEEPIDLE)),
        std::chrono::seconds(option(IPPROTO_TCP, TCP_KEEPINTVL)), option(IPPROTO_TCP, TCP_KEEPCNT)};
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
