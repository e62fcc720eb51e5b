// The watch on POSIX: a duplicate descriptor and the TCP state the kernel keeps for it.
#include "peerwatch.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

PeerWatch::PeerWatch(qintptr socketDescriptor)
{
    if (socketDescriptor >= 0)
        m_handle = ::fcntl(static_cast<int>(socketDescriptor), F_DUPFD_CLOEXEC, 0);
}

PeerWatch::~PeerWatch()
{
    release();
}

PeerWatch::PeerWatch(PeerWatch &&other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
{
}

PeerWatch &PeerWatch::operator=(PeerWatch &&other) noexcept
{
    if (this != &other) {
        release();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

bool PeerWatch::wasReset() const
{
    if (m_handle < 0)
        return false;
    // A peer's orderly close leaves our side half-open (CLOSE_WAIT) until we close it; only a reset
    // takes the connection straight to CLOSED while we still hold it.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(static_cast<int>(m_handle), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    return info.tcpi_state == TCP_CLOSE;
}

void PeerWatch::release()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(std::exchange(m_handle, -1)));
}
