// The hand-over socket on Linux: a Unix socket under an abstract name, on the system's calls. The
// name is open to every user, so each connection's user is asked of the system, and only this
// user's are served (handover_posix.cpp).
#include "handover/handoverlistener.h"

#include "handover/handover_posix.h"
#include "handover/handoverclient.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What one wake-up reads at most: far more than any request, so that a client that floods is cut
// off by the hand-over's own bound on a request before this buffer grows.
constexpr qsizetype kReadChunk = 64 * 1024;
// Connections that may wait to be taken.
constexpr int kBacklog = 16;
// After an accept that failed for want of descriptors or memory, the connection waits in the
// backlog and the next try comes after this pause: the listener stays readable, and trying at
// once would spin.
constexpr int kAcceptPauseMs = 1000;
// How long a window that finds the name taken tries to reach the program that holds it.
constexpr std::chrono::milliseconds kProbeWait{200};

} // namespace

struct HandoverSocket::Private
{
    int fd = -1;
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QByteArray incoming;
    QByteArray outgoing;
    bool closing = false; // ends once `outgoing` has gone
    bool ended = false;

    void closeDescriptor()
    {
        if (fd < 0)
            return;
        readNotifier->setEnabled(false);
        writeNotifier->setEnabled(false);
        ::close(fd);
        fd = -1;
    }
};

namespace {

void end(HandoverSocket &socket, HandoverSocket::Private &d)
{
    if (d.ended)
        return;
    d.ended = true;
    d.closeDescriptor();
    emit socket.disconnected();
}

// Ends the connection from the event loop: write() and disconnectFromServer() are called from the
// hand-over's own loops, which must not see the connection go under them.
void endLater(HandoverSocket &socket, HandoverSocket::Private &d)
{
    d.closeDescriptor();
    QTimer::singleShot(0, &socket, [&socket, &d] { end(socket, d); });
}

void flush(HandoverSocket &socket, HandoverSocket::Private &d)
{
    while (!d.outgoing.isEmpty() && d.fd >= 0) {
        const ssize_t n = ::send(d.fd, d.outgoing.constData(), size_t(d.outgoing.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            d.outgoing.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            d.writeNotifier->setEnabled(true);
            return;
        }
        d.outgoing.clear();
        endLater(socket, d);
        return;
    }
    if (d.fd >= 0)
        d.writeNotifier->setEnabled(false);
    if (d.closing && d.outgoing.isEmpty())
        endLater(socket, d);
}

void receive(HandoverSocket &socket, HandoverSocket::Private &d)
{
    bool closed = false;
    qsizetype got = 0;
    char buffer[4096];
    while (got < kReadChunk && d.fd >= 0) {
        const ssize_t n = ::recv(d.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            d.incoming.append(buffer, n);
            got += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        closed = true; // the other end has gone, or the connection failed
        break;
    }
    const QPointer<HandoverSocket> alive(&socket);
    if (got > 0)
        emit socket.readyRead();
    if (alive && closed)
        end(socket, d);
}

} // namespace

HandoverSocket::HandoverSocket(std::unique_ptr<Private> p, QObject *parent)
    : QObject(parent)
    , d(std::move(p))
{
    d->readNotifier = new QSocketNotifier(qintptr(d->fd), QSocketNotifier::Read, this);
    d->writeNotifier = new QSocketNotifier(qintptr(d->fd), QSocketNotifier::Write, this);
    d->writeNotifier->setEnabled(false);
    connect(d->readNotifier, &QSocketNotifier::activated, this, [this] { receive(*this, *d); });
    connect(d->writeNotifier, &QSocketNotifier::activated, this, [this] { flush(*this, *d); });
}

HandoverSocket::~HandoverSocket()
{
    d->closeDescriptor();
}

QByteArray HandoverSocket::read(qsizetype maxSize)
{
    const QByteArray taken = d->incoming.left(maxSize);
    d->incoming.remove(0, taken.size());
    return taken;
}

void HandoverSocket::write(const QByteArray &bytes)
{
    if (d->fd < 0 || d->closing)
        return;
    d->outgoing += bytes;
    flush(*this, *d);
}

void HandoverSocket::disconnectFromServer()
{
    if (d->fd < 0 || d->closing)
        return;
    d->closing = true;
    flush(*this, *d);
}

void HandoverSocket::abort()
{
    d->ended = true;
    d->outgoing.clear();
    d->closeDescriptor();
}

struct HandoverListener::Private
{
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QString error;
};

HandoverListener::HandoverListener(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

HandoverListener::~HandoverListener()
{
    close();
}

bool HandoverListener::listen(const QString &name)
{
    close();
    d->error.clear();
    const auto address = Handover::socketAddress(name);
    if (!address) {
        d->error = QStringLiteral("the name %1 does not fit a socket address").arg(name);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        d->error = qt_error_string(errno);
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address->address), address->length) != 0
        || ::listen(fd, kBacklog) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EADDRINUSE) {
            d->error = qt_error_string(error);
            return false;
        }
        // Taken: by a window of this user that runs (it keeps the name, and this one serves
        // nobody), or by someone else.
        HandoverClient holder;
        switch (holder.connectTo(name, kProbeWait)) {
        case HandoverClient::Reach::Connected:
        case HandoverClient::Reach::Unreachable:
            break;
        case HandoverClient::Reach::Foreign:
            d->error = holder.errorText();
            break;
        case HandoverClient::Reach::NoWindow:
            d->error = QStringLiteral("a program that does not listen on it holds its hand-over socket @%1").arg(name);
            break;
        }
        return false;
    }
    d->fd = fd;
    d->notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &HandoverListener::newConnection);
    return true;
}

QString HandoverListener::errorText() const
{
    return d->error;
}

bool HandoverListener::isListening() const
{
    return d->fd >= 0;
}

void HandoverListener::close()
{
    if (d->fd < 0)
        return;
    d->notifier->setEnabled(false);
    d->notifier->deleteLater();
    d->notifier = nullptr;
    ::close(d->fd);
    d->fd = -1;
}

HandoverSocket *HandoverListener::nextPendingConnection()
{
    while (d->fd >= 0) {
        const int fd = ::accept4(d->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0 && Handover::peerUser(fd) != ::geteuid()) {
            // Another user's program: the name is open to all, the window is not.
            ::close(fd);
            continue;
        }
        if (fd >= 0) {
            auto socket = std::make_unique<HandoverSocket::Private>();
            socket->fd = fd;
            return new HandoverSocket(std::move(socket));
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            d->notifier->setEnabled(false);
            QTimer::singleShot(kAcceptPauseMs, this, [this] {
                if (d->notifier)
                    d->notifier->setEnabled(true);
            });
        }
        break;
    }
    return nullptr;
}
