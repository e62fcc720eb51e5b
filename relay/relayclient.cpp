#include "relayclient.h"

#include "relayreply.h"
#include "socketerrors.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

RelayClient::RelayClient(quint16 port, QObject *parent)
    : RelayClientApi(parent)
    , m_port(port)
{
}

RelayClient::~RelayClient() = default;

void RelayClient::setHost(const QString &host)
{
    if (!sameHost(host, m_host))
        m_host = host;
}

int RelayClient::attempts() const
{
    // The child sockets are the count itself, so any other QTcpSocket parented to the client would
    // be counted as an attempt.
    return static_cast<int>(findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly).size());
}

void RelayClient::open(const QByteArray &text, Finished finished)
{
    auto *socket = new QTcpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    Attempt &attempt = m_attempts[socket];
    attempt.text = text;
    attempt.finished = std::move(finished);
    attempt.timer = new QTimer(socket);
    attempt.timer->setSingleShot(true);
    connect(attempt.timer, &QTimer::timeout, this, [this, socket] { onTimeout(socket); });
    connect(socket, &QTcpSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        const auto it = m_attempts.find(socket);
        if (state == QAbstractSocket::ConnectingState && it != m_attempts.end())
            it->second.timer->start(m_connectTimeout);
    });
    connect(socket, &QTcpSocket::connected, this, [this, socket] { onConnected(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError e) { onError(socket, e); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });

    m_callInProgress = "connect";
    if (m_host.isEmpty())
        socket->connectToHost(QHostAddress(QString::fromLatin1(kFallbackAddress)), m_port);
    else
        socket->connectToHost(m_host, m_port);
    m_callInProgress = nullptr;
}

void RelayClient::onConnected(QTcpSocket *socket)
{
    Attempt &attempt = m_attempts.at(socket);
    attempt.timer->stop();
    if (!attempt.text.isEmpty()) {
        m_callInProgress = "send";
        socket->write(attempt.text);
        // Hand the bytes to the system now, so that a refusal is a failure of this call.
        socket->flush();
        m_callInProgress = nullptr;
    }
    // A failure inside the write has ended the attempt.
    const auto it = m_attempts.find(socket);
    if (it == m_attempts.end() || it->second.done)
        return;
    it->second.sent = true;
    it->second.timer->start(replyWait());
    // A reply may have come with the connection already.
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket);
}

void RelayClient::onReadyRead(QTcpSocket *socket)
{
    const auto it = m_attempts.find(socket);
    if (it == m_attempts.end() || !it->second.sent || it->second.done)
        return;
    Attempt &attempt = it->second;
    // One line and its end at most; a server that sends more is read no further.
    constexpr qsizetype kBound = RelayReply::kMaxLineBytes + 2;
    attempt.received += socket->read(kBound - attempt.received.size());
    const qsizetype end = attempt.received.indexOf(RelayReply::kLineEnd);
    if (end >= 0) {
        complete(socket, {Result::Kind::Replied, attempt.received.left(end), {}});
        return;
    }
    if (attempt.received.size() >= kBound)
        complete(socket, {Result::Kind::Replied, attempt.received.left(RelayReply::kMaxLineBytes + 1), {}}, true);
}

void RelayClient::onTimeout(QTcpSocket *socket)
{
    const auto it = m_attempts.find(socket);
    if (it == m_attempts.end() || it->second.done)
        return;
    if (it->second.sent)
        complete(socket, {Result::Kind::Silent, {}, {}});
    else
        complete(socket, failure(SocketErrors::asyncFailed(SocketErrors::kTimedOut)), true);
}

void RelayClient::onError(QTcpSocket *socket, int error)
{
    const auto it = m_attempts.find(socket);
    if (it == m_attempts.end() || it->second.done)
        return;
    const auto kind = static_cast<QAbstractSocket::SocketError>(error);
    if (it->second.sent) {
        // The text is with the server: whatever ends the connection now only leaves it unconfirmed.
        // A line that came before the end is still read.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
        if (m_attempts.count(socket) && !m_attempts.at(socket).done)
            complete(socket, {Result::Kind::Silent, {}, {}}, true);
        return;
    }
    // The server closing its end is reported by disconnected().
    if (kind == QAbstractSocket::RemoteHostClosedError && !m_callInProgress)
        return;
    const int code = SocketErrors::fromQt(kind, socket->errorString());
    if (kind == QAbstractSocket::HostNotFoundError)
        complete(socket, failure(SocketErrors::callFailed(code, QStringLiteral("ASync Lookup"))), true);
    else if (m_callInProgress)
        complete(socket, failure(SocketErrors::callFailed(code, QString::fromLatin1(m_callInProgress))), true);
    else
        complete(socket, failure(SocketErrors::asyncFailed(code)), true);
}

void RelayClient::onDisconnected(QTcpSocket *socket)
{
    const auto it = m_attempts.find(socket);
    if (it == m_attempts.end())
        return;
    if (!it->second.done) {
        // The server closed first: a line it sent before that still counts.
        if (it->second.sent && socket->bytesAvailable() > 0)
            onReadyRead(socket);
        if (m_attempts.count(socket) && !m_attempts.at(socket).done)
            complete(socket, {Result::Kind::Silent, {}, {}}, true);
        return;
    }
    release(socket);
}

RelayClientApi::Result RelayClient::failure(const QString &error)
{
    return {Result::Kind::Failed, {}, error};
}

void RelayClient::complete(QTcpSocket *socket, const Result &result, bool abort)
{
    Attempt &attempt = m_attempts.at(socket);
    attempt.done = true;
    attempt.timer->stop();
    // Told from the event loop, never from inside a socket call, so the receiver may open a box.
    if (attempt.finished) {
        QMetaObject::invokeMethod(
            this, [finished = std::exchange(attempt.finished, {}), result] { finished(result); }, Qt::QueuedConnection);
    }
    if (abort || socket->state() == QAbstractSocket::UnconnectedState) {
        release(socket);
        return;
    }
    // In order, once what was written has gone out; disconnected() lets the socket go then.
    socket->disconnectFromHost();
}

void RelayClient::release(QTcpSocket *socket)
{
    m_attempts.erase(socket);
    socket->disconnect(this);
    socket->abort();
    socket->setParent(nullptr);
    socket->deleteLater();
}
