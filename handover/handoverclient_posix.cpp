#include "handover/handoverclient.h"

#include "handover/handover_posix.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

HandoverClient::~HandoverClient()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

bool HandoverClient::connectTo(const QString &name, std::chrono::milliseconds timeout)
{
    sockaddr_un address;
    if (!Handover::socketAddress(name, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    m_handle = fd;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    // A full backlog (EAGAIN) means the window is not taking connections: no waiting for it.
    if (errno != EINPROGRESS)
        return false;
    if (!waitFor(fd, POLLOUT, Clock::now() + timeout))
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool HandoverClient::send(const QByteArray &bytes, std::chrono::milliseconds timeout)
{
    const int fd = static_cast<int>(m_handle);
    const auto deadline = Clock::now() + timeout;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

std::optional<QByteArray> HandoverClient::readLine(std::chrono::milliseconds timeout, qsizetype maxLength)
{
    const int fd = static_cast<int>(m_handle);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (auto line = takeLine())
            return line;
        if (m_buffer.size() > maxLength || !waitFor(fd, POLLIN, deadline))
            return std::nullopt;
        char chunk[1024];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0)
            m_buffer.append(chunk, n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            return std::nullopt;
    }
}
