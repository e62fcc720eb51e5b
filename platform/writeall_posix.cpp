#include "writeall.h"
#include "writeall_platform.h"

#include "pollwait.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace WriteAllPlatform {

qsizetype writeSome(qintptr handle, const char *data, qsizetype size)
{
    const int fd = static_cast<int>(handle);
    for (;;) {
        // A socket is written with send(), which alone can leave SIGPIPE out and not block whatever
        // the descriptor's mode; anything else refuses it at once and is written with write().
        ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(fd, data, static_cast<size_t>(size));
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

} // namespace WriteAllPlatform

WaitResult waitWritable(qintptr handle, const QDeadlineTimer &deadline)
{
    const int n = pollUntil(static_cast<int>(handle), POLLOUT, deadline);
    if (n > 0)
        return WaitResult::Ready;
    return n == 0 ? WaitResult::TimedOut : WaitResult::Failed;
}
