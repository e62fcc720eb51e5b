#include "writeall.h"
#include "writeall_platform.h"

#include "deadline.h"

// Winsock 2 before anything that includes windows.h, which would bring in the old Winsock.
#include <winsock2.h>

#include <algorithm>
#include <climits>

namespace WriteAllPlatform {

qsizetype writeSome(qintptr handle, const char *data, qsizetype size)
{
    // Windows raises no signal on a closed connection: no flag is needed.
    const int n = ::send(static_cast<SOCKET>(handle), data, static_cast<int>(std::min<qsizetype>(size, INT_MAX)), 0);
    if (n > 0)
        return n;
    return n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

} // namespace WriteAllPlatform

// select() rather than WSAPoll: WSAPoll does not report a connection attempt that failed on
// Windows versions before 10 2004. A failed attempt shows in the exception set.
WaitResult waitWritable(qintptr handle, const QDeadlineTimer &deadline)
{
    const SOCKET s = static_cast<SOCKET>(handle);
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    const int ms = Deadline::waitMilliseconds(deadline);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    const int n = ::select(0, nullptr, &writable, &failed, ms < 0 ? nullptr : &wait);
    if (n == 0)
        return WaitResult::TimedOut;
    if (n < 0 || FD_ISSET(s, &failed))
        return WaitResult::Failed;
    return WaitResult::Ready;
}
