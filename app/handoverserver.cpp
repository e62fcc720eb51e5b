#include "app/handoverserver.h"

#include "app/mainwindow.h"

#include "handover/handoverlistener.h"
#include "handover/handover.h"

#include <QPointer>
#include <QTimer>

HandoverServer::HandoverServer(SerialLink &link, const QString &name, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    if (name.isEmpty())
        return;
    m_server = new HandoverListener(this);
    if (!m_server->listen(name) && !m_server->errorText().isEmpty()) {
        m_unavailableReason = QStringLiteral("command lines cannot hand their frames to this window: %1").arg(m_server->errorText());
        qWarning("lg-remote: %s", qPrintable(m_unavailableReason));
        QMetaObject::invokeMethod(this, [this] { emit unavailable(m_unavailableReason); }, Qt::QueuedConnection);
    }
    connect(m_server, &HandoverListener::newConnection, this, &HandoverServer::accept);
}

HandoverServer::HandoverServer(MainWindow &window, const QString &name, QObject *parent)
    : HandoverServer(window.link(), name, parent)
{
    m_window = &window;
}

HandoverServer::~HandoverServer()
{
    shutDown();
}

bool HandoverServer::isListening() const
{
    return m_server && m_server->isListening();
}

void HandoverServer::shutDown()
{
    m_shutDown = true;
    if (m_server)
        m_server->close();
}

void HandoverServer::accept()
{
    while (HandoverSocket *socket = m_server->nextPendingConnection()) {
        if (m_clients.size() >= size_t(Handover::kMaxConnections) || m_shutDown) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        m_clients.emplace(socket, Client{});
        connect(socket, &HandoverSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &HandoverSocket::disconnected, this, [this, socket] { drop(socket); });
        // A client that says nothing, or too little, is let go.
        QTimer::singleShot(Handover::kRequestWait, socket, [this, socket] {
            const auto it = m_clients.find(socket);
            if (it != m_clients.end() && it->second.replies.empty())
                drop(socket);
        });
    }
}

void HandoverServer::onReadable(HandoverSocket *socket)
{
    const auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    Client &client = it->second;
    if (!client.replies.empty()) {
        // One request per connection; anything after it is not ours to read.
        drop(socket);
        return;
    }
    client.request += socket->read(Handover::kMaxRequest + 1 - client.request.size());
    if (!client.request.contains('\n')) {
        if (client.request.size() > Handover::kMaxRequest)
            drop(socket);
        return;
    }
    const std::optional<Handover::Request> request = Handover::decodeRequest(client.request);
    if (!request) {
        // A command line of another version is told which one this window speaks; garbage is not.
        const std::optional<int> version = Handover::requestVersion(client.request);
        if (!version || *version == Handover::kVersion) {
            drop(socket);
            return;
        }
        socket->write(Handover::otherVersion());
        socket->disconnectFromServer();
        return;
    }
    // Frames for another port, or for a line this window does not have, are the command line's
    // own business; a closing window takes nothing more.
    if (m_shutDown || m_link.isQueueClosed()) {
        socket->write(Handover::declined("closing"));
    } else if (!m_link.isOpen() || request->port != m_link.portName()) {
        socket->write(Handover::declined("port"));
    } else {
        // What waits before these frames, so that the command line knows how long their outcomes
        // may take.
        socket->write(Handover::accepted(std::chrono::ceil<std::chrono::milliseconds>(m_link.queuedLineTime())));
        client.replies.resize(size_t(request->frames.size()));
        for (qsizetype i = 0; i < request->frames.size(); ++i) {
            const QByteArray &frame = request->frames[i];
            if (m_window && frame.startsWith("mc ")) {
                // The window's part holds the outcome, not the socket: one that has gone meanwhile
                // is not written to.
                const QPointer<HandoverSocket> alive(socket);
                m_window->sendHandedOverKey(
                    frame,
                    [this, alive, i](const FrameOutcome &outcome) {
                        if (alive)
                            onOutcome(alive, size_t(i), outcome);
                    },
                    request->timeout);
                continue;
            }
            const auto reply = [this, socket, i](const FrameOutcome &outcome) { onOutcome(socket, size_t(i), outcome); };
            m_link.send(frame, socket, reply, SerialLink::Origin::Local, request->timeout);
        }
        return;
    }
    socket->disconnectFromServer();
}

void HandoverServer::onOutcome(HandoverSocket *socket, size_t index, const FrameOutcome &outcome)
{
    const auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    Client &client = it->second;
    client.replies[index] = Handover::encode(outcome);
    // In the frames' order, whatever order the outcomes came in.
    while (client.nextReply < int(client.replies.size()) && client.replies[size_t(client.nextReply)])
        socket->write(*client.replies[size_t(client.nextReply++)]);
    if (client.nextReply == int(client.replies.size()))
        socket->disconnectFromServer();
}

void HandoverServer::drop(HandoverSocket *socket)
{
    if (m_clients.erase(socket) == 0)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
