// Taking connections on POSIX.
#include "acceptedsocket.h"

#include "socketerrors.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace AcceptedSocket {

Result take(qintptr listening)
{
    for (;;) {
        const int fd = ::accept4(static_cast<int>(listening), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return {fd, 0};
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {};
        switch (errno) {
        // Gone before it was taken, or interrupted: the next one may be fine.
        case ECONNABORTED:
        case EINTR:
        case EPROTO:
            continue;
        default:
            return {-1, SocketErrors::fromErrno(errno)};
        }
    }
}

void close(qintptr descriptor)
{
    ::close(static_cast<int>(descriptor));
}

} // namespace AcceptedSocket
