/*
 * Reaches the window over a non-blocking Unix socket and exchanges lines with it, measuring its
 * waits against a deadline. connectTo() comes first: it sets m_handle, which send() and readLine()
 * use and the destructor closes. Received bytes gather in m_buffer across calls, so what arrives
 * beyond one line serves the next readLine().
 */
#include "handover/handoverclient.h"

#include "handover/handover_posix.h"
#include "platform/pollwait.h"
#include "platform/writeall.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// While every place in the window's backlog is taken, the next try comes after this pause.
constexpr std::chrono::milliseconds kBacklogRetry{20};

bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    return pollUntil(fd, events, deadline) > 0;
}

QString userText(uid_t uid)
{
    // A user id need not have a passwd entry; the number alone is shown then.
    const passwd *user = ::getpwuid(uid);
    return user ? QStringLiteral("%1, user id %2").arg(QString::fromLocal8Bit(user->pw_name)).arg(uid)
                : QStringLiteral("user id %1").arg(uid);
}

} // namespace

HandoverClient::~HandoverClient()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

HandoverClient::Reach HandoverClient::connectTo(const QString &name, std::chrono::milliseconds timeout)
{
    const auto address = Handover::socketAddress(name);
    if (!address)
        return Reach::NoWindow;
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Each try makes a new socket, and the failed one is closed before the next.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Reach::NoWindow;
        int error = 0;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address->address), address->length) != 0) {
            error = errno;
            // POLLOUT says only that the attempt has ended, not how; SO_ERROR then gives its
            // result, 0 for success.
            if (error == EINPROGRESS && waitFor(fd, POLLOUT, deadline)) {
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }
        if (error == 0) {
            m_handle = fd;
            break;
        }
        ::close(fd);
        // Every place in the backlog taken: a program listens there and is not taking connections
        // at the moment (a window stopped for a moment, or busy).
        if (error != EAGAIN)
            return Reach::NoWindow;
        // Tested after a try, so even a time-out of 0 gets one attempt.
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("the window takes no connection on %1").arg(name);
            return Reach::Unreachable;
        }
        std::this_thread::sleep_for(kBacklogRetry);
    }
    const std::optional<uid_t> listener = Handover::peerUser(static_cast<int>(m_handle));
    // An unknown listener is nullopt, which differs from any user id, so it counts as Foreign too.
    // The handle stays open until the destructor runs.
    if (listener != ::geteuid()) {
        // Abstract names as the system's tools write them.
        const QString shown = name.startsWith(QLatin1Char('/')) ? name : QLatin1Char('@') + name;
        m_error = listener ? QStringLiteral("a program of another user (%1) holds its hand-over socket %2").arg(userText(*listener), shown)
                           : QStringLiteral("the system does not say whose program holds its hand-over socket %1").arg(shown);
        return Reach::Foreign;
    }
    return Reach::Connected;
}

bool HandoverClient::send(const QByteArray &bytes, std::chrono::milliseconds timeout)
{
    return writeAll(m_handle, QByteArrayView(bytes), QDeadlineTimer(timeout)) == WriteResult::Written;
}

std::optional<QByteArray> HandoverClient::readLine(std::chrono::milliseconds timeout, qsizetype maxLength)
{
    const int fd = static_cast<int>(m_handle);
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Buffered lines come first, so those received before the window closed the connection are
        // still handed out afterwards.
        if (auto line = takeLine())
            return line;
        // The limit is tested between reads and only while no whole line is buffered. By default
        // up to 4096 bytes may be followed by one more read of 1024, so the buffer reaches 5120 at
        // most. A wait that runs out leaves m_closed false, which lets the caller tell it from a
        // closed connection.
        if (m_closed || m_buffer.size() > maxLength || !waitFor(fd, POLLIN, deadline))
            return std::nullopt;
        char chunk[1024];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            m_buffer.append(chunk, n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Reached on an orderly end (0) or a real error; EINTR and EAGAIN go round again under
            // the same deadline.
            m_closed = true;
            return std::nullopt;
        }
    }
}
