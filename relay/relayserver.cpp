#include "relayserver.h"

#include "acceptedsocket.h"
#include "socketerrors.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

RelayServer::RelayServer(quint16 port, std::function<std::chrono::microseconds()> queuedLineTime, QObject *parent)
    : RelayServerApi(parent)
    , m_port(port)
    , m_queuedLineTime(std::move(queuedLineTime))
{
    // Qt's server listens (and words a failure to bind); the connections are taken here.
    m_server = new QTcpServer(this);
    // A relay on the local network is reached directly, whatever proxy the environment names.
    m_server->setProxy(QNetworkProxy::NoProxy);
    m_server->setListenBacklogSize(kBacklog);

    m_acceptRetry = new QTimer(this);
    m_acceptRetry->setSingleShot(true);
    connect(m_acceptRetry, &QTimer::timeout, this, &RelayServer::acceptPending);
}

RelayServer::~RelayServer()
{
    close();
}

bool RelayServer::isListening() const
{
    return m_server->isListening();
}

bool RelayServer::isHoldingBack() const
{
    return m_queuedLineTime() > kLineTimeBound;
}

void RelayServer::linkQueueShrunk()
{
    // Room in the link's queue: connections that were held back can be read again.
    scheduleDrain();
}

bool RelayServer::open()
{
    if (m_server->isListening())
        return true;
    m_errorText.clear();
    m_acceptErrorReported = false;
    m_acceptRetryDelay = kAcceptRetryFirst;
    // Any: IPv4 and IPv6 on every interface (falls back to IPv4 alone where IPv6 is missing), so a
    // client that resolves "localhost" to ::1 is served as well as one that names 127.0.0.1.
    if (!m_server->listen(QHostAddress::Any, m_port)) {
        const int code = SocketErrors::fromQt(m_server->serverError(), m_server->errorString());
        m_errorText = SocketErrors::callFailed(code, QStringLiteral("bind"));
        m_server->close();
        return false;
    }
    // Qt's own accepting stays off for good: it would take a connection past the bound and say
    // nothing when taking one fails.
    m_server->pauseAccepting();
    m_acceptNotifier = new QSocketNotifier(m_server->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &RelayServer::acceptPending);
    return true;
}

void RelayServer::close()
{
    m_acceptRetry->stop();
    m_ready.clear();
    m_drainPosted = false;
    // Nothing more is taken; the notifier lets go of the socket before it closes.
    if (m_acceptNotifier) {
        m_acceptNotifier->setEnabled(false);
        std::exchange(m_acceptNotifier, nullptr)->deleteLater();
    }
    // Connections first: a client must not find the port still open and its connection dead.
    while (!m_peers.empty()) {
        QTcpSocket *socket = m_peers.begin()->first;
        socket->disconnect(this);
        socket->abort();
        forget(socket);
    }
    m_server->close();
}

void RelayServer::acceptPending()
{
    if (!m_acceptNotifier)
        return; // not listening
    while (m_peers.size() < static_cast<size_t>(kMaxConnections)) {
        const AcceptedSocket::Result next = AcceptedSocket::take(m_server->socketDescriptor());
        if (next.descriptor < 0) {
            if (next.error != 0)
                onAcceptError(next.error);
            break;
        }
        // One went through: whatever made the last ones fail is over.
        m_acceptRetryDelay = kAcceptRetryFirst;
        adopt(next.descriptor);
    }
    updateAccepting();
}

void RelayServer::adopt(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    // Qt buffers without limit by default; with a limit it stops reading from the kernel when the
    // buffer is full, and TCP flow control takes over.
    socket->setReadBufferSize(kReadBufferSize);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        AcceptedSocket::close(descriptor);
        return;
    }
    m_peers.emplace(socket, Peer{PeerWatch(descriptor)});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this,
        [this, socket](QAbstractSocket::SocketError e) { onError(socket, e); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
}

void RelayServer::updateAccepting()
{
    if (!m_acceptNotifier)
        return;
    // Past the bound, or while a failure's pause runs, newcomers wait in the kernel's backlog.
    m_acceptNotifier->setEnabled(m_peers.size() < static_cast<size_t>(kMaxConnections) && !m_acceptRetry->isActive());
}

void RelayServer::onReadyRead(QTcpSocket *socket)
{
    if (m_peers.contains(socket))
        markReady(socket);
}

void RelayServer::markReady(QTcpSocket *socket)
{
    // One place in the queue each: a connection already waiting takes these bytes with its read.
    if (!isReady(socket))
        m_ready.push_back(socket);
    scheduleDrain();
}

bool RelayServer::isReady(QTcpSocket *socket) const
{
    return std::find(m_ready.begin(), m_ready.end(), socket) != m_ready.end();
}

void RelayServer::onError(QTcpSocket *socket, int error)
{
    auto it = m_peers.find(socket);
    if (it == m_peers.end())
        return;
    const auto kind = static_cast<QAbstractSocket::SocketError>(error);
    if (kind == QAbstractSocket::RemoteHostClosedError) {
        // A client that closes after sending is the normal end of a command; only a reset is news.
        if (it->second.watch.wasReset())
            report(SocketErrors::asyncFailed(SocketErrors::kConnectionReset));
        return;
    }
    report(SocketErrors::asyncFailed(SocketErrors::fromQt(kind, socket->errorString())));
}

void RelayServer::onDisconnected(QTcpSocket *socket)
{
    auto it = m_peers.find(socket);
    if (it == m_peers.end())
        return;
    it->second.closed = true;
    // Bytes that arrived before the close still make their frame; the drain discards it after that.
    if (socket->bytesAvailable() > 0)
        markReady(socket);
    else if (!isReady(socket))
        discard(socket);
}

void RelayServer::onAcceptError(int code)
{
    // Say so once, then try again after a pause that grows while the failures go on: a process out
    // of descriptors, say, gets one back only when something else lets one go.
    if (!m_acceptErrorReported) {
        m_acceptErrorReported = true;
        report(SocketErrors::asyncFailed(code));
    }
    m_acceptRetry->start(m_acceptRetryDelay);
    m_acceptRetryDelay = std::min(m_acceptRetryDelay * 2, kAcceptRetryLongest);
}

void RelayServer::scheduleDrain()
{
    if (m_drainPosted || m_ready.empty() || isHoldingBack())
        return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(this, &RelayServer::drain, Qt::QueuedConnection);
}

void RelayServer::drain()
{
    m_drainPosted = false;
    // The receiver of clientRead is code outside this class: it may close the server, or delete
    // it, from inside its read. Nothing that it may have ended is touched after the call without
    // being looked up again.
    const QPointer<RelayServer> self(this);
    while (!m_ready.empty() && !isHoldingBack()) {
        const QPointer<QTcpSocket> socket = m_ready.front();
        m_ready.pop_front();
        if (socket->bytesAvailable() > 0) {
            emit clientRead(socket);
            if (!self)
                return;
            if (!socket || !m_peers.contains(socket))
                continue;
        }
        if (socket->bytesAvailable() > 0) {
            // The receiver left bytes behind; they wait their turn behind the others.
            markReady(socket);
        } else if (m_peers.at(socket).closed) {
            discard(socket);
        }
    }
}

void RelayServer::discard(QTcpSocket *socket)
{
    forget(socket);
    // Room for one more: a newcomer that waits in the backlog is taken when the loop looks next.
    updateAccepting();
}

void RelayServer::forget(QTcpSocket *socket)
{
    auto it = m_peers.find(socket);
    if (it == m_peers.end())
        return;
    it->second.watch.release();
    m_peers.erase(it);
    m_ready.erase(std::remove(m_ready.begin(), m_ready.end(), socket), m_ready.end());
    socket->disconnect(this);
    socket->deleteLater();
}

void RelayServer::report(const QString &text)
{
    QMetaObject::invokeMethod(this, [this, text] { emit clientError(text); }, Qt::QueuedConnection);
}
