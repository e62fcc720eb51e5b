// Taking connections on Winsock.
#include "acceptedsocket.h"

#include <QSocketNotifier>

#include <winsock2.h>

namespace AcceptedSocket {

Result take(qintptr listening)
{
    for (;;) {
        const SOCKET socket = ::accept(static_cast<SOCKET>(listening), nullptr, nullptr);
        if (socket != INVALID_SOCKET) {
            // A connection taken from a socket that the event loop watches inherits that watch, and
            // while it has one it cannot be configured. A notifier of its own, on and off again,
            // ends it, as Qt does for the connections it takes itself.
            QSocketNotifier inherited(static_cast<qintptr>(socket), QSocketNotifier::Read);
            inherited.setEnabled(true);
            inherited.setEnabled(false);
            return {static_cast<qintptr>(socket), 0};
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
            return {-1, error};
        }
    }
}

void close(qintptr descriptor)
{
    ::closesocket(static_cast<SOCKET>(descriptor));
}

} // namespace AcceptedSocket
