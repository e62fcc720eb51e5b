#include "relayserver.h"

#include "socketerrors.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// After the process ran out of descriptors, accepting is tried again this often (and whenever a
// connection is discarded), so that clients are served again as soon as there is room.
constexpr int kAcceptRetryMs = 1000;
} // namespace

RelayServer::RelayServer(quint16 port, std::function<std::chrono::microseconds()> queuedLineTime, QObject *parent)
    : RelayServerApi(parent)
    , m_port(port)
    , m_queuedLineTime(std::move(queuedLineTime))
{
    m_server = new QTcpServer(this);
    // A relay on the local network is reached directly, whatever proxy the environment names.
    m_server->setProxy(QNetworkProxy::NoProxy);
    m_server->setListenBacklogSize(kBacklog);
    connect(m_server, &QTcpServer::newConnection, this, &RelayServer::acceptPending);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError e) { onAcceptError(e); });

    m_acceptRetry = new QTimer(this);
    m_acceptRetry->setSingleShot(true);
    m_acceptRetry->setInterval(kAcceptRetryMs);
    connect(m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_server->isListening())
            m_server->resumeAccepting();
    });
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
    m_acceptFailing = false;
    // Any: IPv4 and IPv6 on every interface (falls back to IPv4 alone where IPv6 is missing), so a
    // client that resolves "localhost" to ::1 is served as well as one that names 127.0.0.1.
    if (!m_server->listen(QHostAddress::Any, m_port)) {
        const int code = SocketErrors::fromQt(m_server->serverError(), m_server->errorString());
        m_errorText = SocketErrors::callFailed(code, QStringLiteral("bind"));
        m_server->close();
        return false;
    }
    return true;
}

void RelayServer::close()
{
    m_acceptRetry->stop();
    m_ready.clear();
    m_drainPosted = false;
    // Connections first: a client must not find the port still open and its connection dead.
    while (!m_peers.empty()) {
        QTcpSocket *socket = m_peers.begin()->first;
        socket->disconnect(this);
        socket->abort();
        discard(socket);
    }
    m_server->close();
}

void RelayServer::acceptPending()
{
    m_acceptFailing = false;
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Qt buffers without limit by default; with a limit it stops reading from the kernel when
        // the buffer is full, and TCP flow control takes over.
        socket->setReadBufferSize(kReadBufferSize);
        m_peers.emplace(socket, Peer{PeerWatch(socket->socketDescriptor())});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError e) { onError(socket, e); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
    }
}

void RelayServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_peers.find(socket);
    if (it == m_peers.end() || it->second.ready)
        return; // already waiting: its read will take these bytes too
    it->second.ready = true;
    m_ready.emplace_back(socket);
    scheduleDrain();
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
    if (socket->bytesAvailable() > 0) {
        onReadyRead(socket);
        return;
    }
    if (!it->second.ready)
        discard(socket);
}

void RelayServer::onAcceptError(int error)
{
    // Qt stops accepting after a failure such as running out of descriptors. Say so once, then keep
    // trying, so that the clients after the shortage are served.
    if (!m_acceptFailing) {
        m_acceptFailing = true;
        const auto kind = static_cast<QAbstractSocket::SocketError>(error);
        report(SocketErrors::asyncFailed(SocketErrors::fromQt(kind, m_server->errorString())));
    }
    m_acceptRetry->start();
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
    while (!m_ready.empty() && !isHoldingBack()) {
        QTcpSocket *socket = m_ready.front();
        m_ready.pop_front();
        const auto it = m_peers.find(socket);
        if (it == m_peers.end())
            continue;
        it->second.ready = false;
        if (socket->bytesAvailable() > 0)
            emit clientRead(socket);
        if (socket->bytesAvailable() > 0) {
            // The receiver left bytes behind; they wait their turn behind the others.
            onReadyRead(socket);
        } else if (it->second.closed) {
            discard(socket);
        }
    }
}

void RelayServer::discard(QTcpSocket *socket)
{
    auto it = m_peers.find(socket);
    if (it == m_peers.end())
        return;
    it->second.watch.release();
    m_peers.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    // A descriptor is free again: a server that ran out of them may accept now.
    if (m_acceptFailing && m_server->isListening())
        m_server->resumeAccepting();
}

void RelayServer::report(const QString &text)
{
    QMetaObject::invokeMethod(this, [this, text] { emit clientError(text); }, Qt::QueuedConnection);
}
