/*
 * Sends each command over a TCP connection of its own, so attempts run side by side and share only
 * the host and port. A socket carries its text as a property from open() until the connection
 * stands, when connected hands both to the receiver, which writes through send() and ends with
 * close(). Time-out, error and disconnection all lead to finish(), which gives the socket up for
 * deletion.
 */
#include "relayclient.h"

#include "socketerrors.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

namespace {
const char *const kPayloadProperty = "relayText";
} // namespace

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

void RelayClient::open(const QByteArray &text)
{
    auto *socket = new QTcpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setProperty(kPayloadProperty, text);

    auto *timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, socket] {
        // Disconnected first, because abort() can emit disconnected and would run finish() from
        // inside this handler.
        socket->disconnect(this);
        socket->abort();
        report(SocketErrors::asyncFailed(SocketErrors::kTimedOut));
        finish(socket);
    });
    // The clock starts once the host lookup is over, so a slow lookup uses up none of the connect
    // time.
    connect(socket, &QTcpSocket::stateChanged, timeout, [this, timeout](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectingState)
            timeout->start(m_connectTimeout);
    });
    connect(socket, &QTcpSocket::connected, this, [this, socket, timeout] {
        timeout->stop();
        emit connected(socket, socket->property(kPayloadProperty).toByteArray());
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError e) { onError(socket, e); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });

    // While this is set, onError() knows that a failure came from inside the call and names the
    // call in its report.
    m_callInProgress = "connect";
    if (m_host.isEmpty())
        socket->connectToHost(QHostAddress(QString::fromLatin1(kFallbackAddress)), m_port);
    else
        socket->connectToHost(m_host, m_port);
    m_callInProgress = nullptr;
}

void RelayClient::send(QTcpSocket *connection, const QByteArray &text)
{
    if (text.isEmpty())
        return;
    m_callInProgress = "send";
    connection->write(text);
    // Hand the bytes to the system now, so that a refusal is a failure of this call.
    connection->flush();
    m_callInProgress = nullptr;
}

void RelayClient::close(QTcpSocket *connection)
{
    connection->disconnectFromHost();
}

void RelayClient::onError(QTcpSocket *socket, int error)
{
    // The early return leaves the cleanup to the disconnected signal, which brings finish().
    const auto kind = static_cast<QAbstractSocket::SocketError>(error);
    // The server closing its end after we are done is the normal end of an attempt.
    if (kind == QAbstractSocket::RemoteHostClosedError && !m_callInProgress)
        return;
    const int code = SocketErrors::fromQt(kind, socket->errorString());
    if (kind == QAbstractSocket::HostNotFoundError)
        report(SocketErrors::callFailed(code, QStringLiteral("ASync Lookup")));
    else if (m_callInProgress)
        report(SocketErrors::callFailed(code, QString::fromLatin1(m_callInProgress)));
    else
        report(SocketErrors::asyncFailed(code));
    socket->disconnect(this);
    socket->abort();
    finish(socket);
}

void RelayClient::finish(QTcpSocket *socket)
{
    // Losing its parent takes the socket out of attempts() at once. Deletion waits for the event
    // loop, because send() or a signal of this socket may still be running further up the stack.
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket->deleteLater();
}

void RelayClient::report(const QString &text)
{
    // Queued, so failed is emitted after the caller's finish() has run, and not at all if the
    // client is destroyed first.
    QMetaObject::invokeMethod(this, [this, text] { emit failed(text); }, Qt::QueuedConnection);
}
