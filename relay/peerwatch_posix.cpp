// The watch on POSIX: a duplicate descriptor and the TCP state the kernel keeps for it.
#include "peerwatch.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

qintptr PeerWatch::duplicateSocket(qintptr socketDescriptor)
{
    return ::fcntl(static_cast<int>(socketDescriptor), F_DUPFD_CLOEXEC, 0);
}

bool PeerWatch::connectionWasReset(qintptr handle)
{
    // A peer's orderly close leaves our side half-open (CLOSE_WAIT) until we close it; only a reset
    // takes the connection straight to CLOSED while we still hold it.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(static_cast<int>(handle), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    return info.tcpi_state == TCP_CLOSE;
}

void PeerWatch::closeHandle(qintptr handle)
{
    ::close(static_cast<int>(handle));
}
