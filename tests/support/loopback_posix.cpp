#include "loopback.h"

#include "platform/writeall.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Loopback {
namespace {

// A failed getsockopt() leaves the -1 in place: callers testing for > 0 then see the option as
// off, and waitConnected(), which needs 0, sees no connection.
int intOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(fd, level, name, &value, &length);
    return value;
}

} // namespace

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The port is read while the probe still listens; its destructor then frees the port for the
    // caller.
    return probe.serverPort();
}

int connectTo(quint16 port, Connect mode)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (mode == Connect::Blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A non-blocking connect() reports EINPROGRESS while the attempt goes on, so that one error
    // does not end it.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    if (mode != Connect::Pumped)
        return fd;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // No waiting in poll(): it would hold up the event loop that may have to accept this very
        // connection.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 0) == 1) {
            // A socket turns writable when the attempt fails too; only SO_ERROR tells a refused
            // connection (non-zero) from a standing one (0).
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0)
                break;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            // Blocking again by now, unlike a NoWait socket, which is handed out non-blocking.
            return fd;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ::close(fd);
    return -1;
}

bool waitConnected(int fd, std::chrono::milliseconds timeout)
{
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 && intOption(fd, SOL_SOCKET, SO_ERROR) == 0;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    return writeAll(fd, bytes, QDeadlineTimer(QDeadlineTimer::Forever)) == WriteResult::Written;
}

void resetClose(int fd)
{
    // Lingering switched on with zero seconds makes close() drop unsent data and send a reset.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

void orderlyClose(int fd)
{
    ::close(fd);
}

void shutdownSending(int fd)
{
    ::shutdown(fd, SHUT_WR);
}

bool closedByServer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char c;
    // 0 is the end of the stream and -1 a reset. Waiting data gives 1, and that byte is taken off
    // the stream.
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

bool isReadable(int fd)
{
    // A reset shows as POLLERR or POLLHUP, which poll() reports without being asked.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1;
}

QByteArray readBytes(int fd, qsizetype count, std::chrono::milliseconds timeout)
{
    QByteArray all;
    char buffer[65536];
    while (all.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1)
            break;
        // Asks for no more than is missing, so later bytes stay for the next read: with 10 wanted
        // and 4 held, at most 6. The timeout starts anew for each chunk.
        const ssize_t n = ::recv(fd, buffer, std::min<qsizetype>(sizeof buffer, count - all.size()), 0);
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    return all;
}

QByteArray readNow(int fd)
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        // MSG_DONTWAIT keeps this from hanging on a blocking socket once the queue is empty.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            return all;
        all.append(buffer, n);
    }
}

int unreadBytes(int fd)
{
    int queued = -1;
    ::ioctl(fd, FIONREAD, &queued);
    return queued;
}

std::optional<int> unsentBytes(int fd)
{
    int queued = -1;
    ::ioctl(fd, TIOCOUTQ, &queued);
    return queued;
}

int ownEndOf(int accepted)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(accepted, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return -1;
    // This process's descriptors: the one whose local port is the accepted connection's remote port.
    const QStringList fds
        = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : fds) {
        const int fd = entry.toInt();
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        // Both ports are in network byte order and compare directly. Descriptors that are not
        // sockets fail getsockname() and are passed over.
        if (fd != accepted && ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) == 0
            && local.sin_family == AF_INET && local.sin_port == peer.sin_port)
            return fd;
    }
    return -1;
}

void limitSendBuffer(int fd, int bytes)
{
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

bool hasNoDelay(int fd)
{
    return intOption(fd, IPPROTO_TCP, TCP_NODELAY) > 0;
}

bool hasKeepAlive(int fd)
{
    return intOption(fd, SOL_SOCKET, SO_KEEPALIVE) > 0;
}

bool isInherited(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && !(flags & FD_CLOEXEC);
}

Listener::Listener(int backlog, int receiveBuffer, quint16 port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Set before listen(), because accepted connections take their buffer size from the listening
    // socket.
    if (receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(m_fd, backlog) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&at), &length) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    // getsockname() has overwritten the address, so for a requested port 0 this is the port the
    // system chose.
    m_port = ntohs(at.sin_port);
}

Listener::~Listener()
{
    for (const int fd : m_accepted)
        ::close(fd);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Listener::hasPending() const
{
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

int Listener::accept(std::chrono::milliseconds timeout)
{
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1)
        return -1;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        m_accepted.push_back(fd);
    return fd;
}

void Listener::closeAccepted(int fd, bool reset)
{
    if (reset) {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    // Off the list before closing, or the destructor would close the number again, when it may
    // already belong to another descriptor.
    m_accepted.erase(std::remove(m_accepted.begin(), m_accepted.end(), fd), m_accepted.end());
    ::close(fd);
}

} // namespace Loopback
