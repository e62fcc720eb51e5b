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
#include <optional>
#include <utility>

namespace {

constexpr std::chrono::seconds kOwnNetworksLifetime{5};
// Replies kept for one connection: far more than the frames of a second of line time and an answer
// time-out, which is all a client that reads its replies ever has waiting.
constexpr size_t kMaxHeldReplies = 64;

// A frame's line time, rounded up to whole milliseconds, as a deadline from now.
QDeadlineTimer after(std::chrono::microseconds lineTime, std::chrono::milliseconds extra = {})
{
    return QDeadlineTimer(std::chrono::ceil<std::chrono::milliseconds>(lineTime) + extra);
}

} // namespace

RelayServer::RelayServer(quint16 port, std::function<std::chrono::microseconds()> queuedLineTime, Access access,
    QObject *parent)
    : RelayServerApi(parent)
    , m_port(port)
    , m_queuedLineTime(std::move(queuedLineTime))
{
    QStringList ignored;
    m_allowList = PeerAllowList::fromSetting(access.allow, &ignored);
    for (const QString &entry : std::as_const(ignored)) {
        m_settingNotices.append(
            QStringLiteral("RelayAllow: \"%1\" is neither an address nor a range; it is ignored.").arg(entry));
    }
    const auto entries = access.allow.split(u',', Qt::SkipEmptyParts);
    const bool anyEntry = std::any_of(entries.begin(), entries.end(), [](const QString &e) { return !e.trimmed().isEmpty(); });
    if (anyEntry && std::all_of(entries.begin(), entries.end(), [&ignored](const QString &e) {
            return e.trimmed().isEmpty() || ignored.contains(e.trimmed());
        })) {
        m_settingNotices.append(QStringLiteral("RelayAllow: no entry can be used; only this computer may use the relay."));
    }
    const QString bind = access.bind.trimmed();
    if (!bind.isEmpty()) {
        // A bind address that cannot be read serves this computer alone: the user meant to narrow
        // who reaches the relay, never to widen it.
        if (!m_bindAddress.setAddress(bind)) {
            m_bindAddress = QHostAddress::LocalHost;
            m_settingNotices.append(
                QStringLiteral("RelayBind: \"%1\" is not an address; the relay listens on this computer only.").arg(bind));
        }
    }

    m_sweepTimer = new QTimer(this);
    m_sweepTimer->setSingleShot(true);
    connect(m_sweepTimer, &QTimer::timeout, this, &RelayServer::sweep);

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

void RelayServer::setLimits(const Limits &limits)
{
    m_limits = limits;
    updateAccepting();
    scheduleSweep();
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

void RelayServer::setAnswerTimeout(std::chrono::milliseconds timeout)
{
    m_limits.answerTimeout = timeout;
}

RelayServer::Frame RelayServer::read(QTcpSocket *connection)
{
    Frame frame;
    frame.text = connection->read(kMaxFrame);
    auto it = m_peers.find(connection);
    if (it == m_peers.end())
        return frame;
    frame.number = m_nextFrame++;
    Peer::Reply reply;
    reply.frame = frame.number;
    it->second.replies.push_back(std::move(reply));
    return frame;
}

int RelayServer::repliesDue() const
{
    size_t due = 0;
    for (const auto &[socket, peer] : m_peers)
        due += peer.replies.size();
    return static_cast<int>(due);
}

void RelayServer::reply(quint64 frame, const QByteArray &line)
{
    for (auto &[socket, peer] : m_peers) {
        auto reply = std::find_if(
            peer.replies.begin(), peer.replies.end(), [frame](const Peer::Reply &r) { return r.frame == frame; });
        if (reply == peer.replies.end())
            continue;
        if (reply->given)
            return;
        reply->given = true;
        // Lines held for a peer whose bytes are still being read stay within the bound as well.
        qint64 held = socket->bytesToWrite();
        for (const Peer::Reply &r : peer.replies)
            held += r.line.size();
        if (held + line.size() <= kMaxUnsentReplyBytes)
            reply->line = line;
        sendReplies(socket, peer);
        updateAccepting();
        scheduleSweep();
        return;
    }
}

void RelayServer::sendReplies(QTcpSocket *socket, Peer &peer)
{
    // Nothing is written while the peer's bytes wait unread: a peer that sent and closed may be
    // behind them, and a line that reaches a closed peer comes back as a reset, which would take
    // its unread bytes (its frames) with it. The lines wait until what it sent has been read.
    const bool open = !peer.closed && socket->state() == QAbstractSocket::ConnectedState;
    const bool allRead = !hasBytesWaiting(socket) && AcceptedSocket::unreadBytes(socket->socketDescriptor()) == 0;
    bool gone = false;
    while (!peer.replies.empty()) {
        Peer::Reply &front = peer.replies.front();
        if (front.awaited())
            break;
        if (front.given && open) {
            if (!allRead)
                break;
            // One that does not read gets no more than its bound: past it the line is dropped, as a
            // late one is.
            if (socket->bytesToWrite() + front.line.size() <= kMaxUnsentReplyBytes) {
                // Qt writes it from the event loop: nothing here runs a socket's handlers.
                socket->write(front.line);
                peer.replied = true;
                flushSoon(socket);
            }
        }
        peer.replies.pop_front();
        gone = true;
    }
    // A peer that sends without a pause never has its bytes read to the end: its oldest replies
    // held back make way, so that what is kept for it stays small however long it goes on.
    while (peer.replies.size() > kMaxHeldReplies && peer.replies.front().given)
        peer.replies.pop_front();
    // The idle time counts from the last reply, once none is due any more.
    if (gone && peer.replies.empty())
        peer.quietUntil = QDeadlineTimer(m_limits.idleTime);
}

void RelayServer::flushSoon(QTcpSocket *socket)
{
    // Qt hands written bytes to the system when the socket's write notification comes, and on
    // Windows that notification can be lost while many sockets come and go (Wine showed a reply
    // held back until the connection was closed as idle and the reply with it). A flush from the
    // event loop hands it over at once; only what the system cannot take yet waits for the
    // notification, which a full buffer is sure to give once it has room.
    QMetaObject::invokeMethod(socket, [socket] { socket->flush(); }, Qt::QueuedConnection);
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
    for (const QString &text : std::as_const(m_settingNotices))
        tell(text);
    m_settingNotices.clear();
    m_refusalsTold.clear();
    m_refusalsTotal = 0;
    m_ownNetworksFresh = QDeadlineTimer(0);
    if (!m_server->listen(m_bindAddress, m_port)) {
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
    m_sweepTimer->stop();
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
    for (;;) {
        // At the bound, a newcomer needs a connection that makes way for it; it is chosen before
        // the newcomer is taken, so that none is closed for a newcomer that is refused or gone.
        QTcpSocket *makingWay = nullptr;
        if (m_peers.size() >= static_cast<size_t>(m_limits.maxConnections)) {
            makingWay = longestHeldThatCanMakeWay();
            if (!makingWay)
                break;
        }
        const AcceptedSocket::Result next = AcceptedSocket::take(m_server->socketDescriptor());
        if (next.descriptor < 0) {
            if (next.error != 0)
                onAcceptError(next.error);
            break;
        }
        // One went through: whatever made the last ones fail is over.
        m_acceptRetryDelay = kAcceptRetryFirst;
        if (!isAllowed(next.peer)) {
            refuse(next);
            continue;
        }
        if (makingWay) {
            // Its unread bytes go with it: what it had its turn for is on the line already.
            makingWay->disconnect(this);
            makingWay->abort();
            forget(makingWay);
        }
        adopt(next.descriptor);
    }
    updateAccepting();
    scheduleSweep();
}

bool RelayServer::isAllowed(const QHostAddress &peer)
{
    if (!m_allowList.usesOwnNetworks())
        return m_allowList.allows(peer, {});
    if (m_ownNetworksFresh.hasExpired()) {
        if (m_allowList.allows(peer, m_ownNetworks))
            return true;
        m_ownNetworks = PeerAllowList::ownNetworks();
        m_ownNetworksFresh.setRemainingTime(kOwnNetworksLifetime);
    }
    return m_allowList.allows(peer, m_ownNetworks);
}

void RelayServer::refuse(const AcceptedSocket::Result &taken)
{
    // Closed before anything is read: whatever the peer sent never reaches the line.
    AcceptedSocket::close(taken.descriptor);
    ++m_refusalsTotal;
    if (m_refusalsTold.contains(taken.peer) || m_refusalsTold.size() >= kRefusalsTold)
        return;
    m_refusalsTold.insert(taken.peer);
    QHostAddress shown = taken.peer;
    bool isIpv4 = false;
    const quint32 ipv4 = shown.toIPv4Address(&isIpv4);
    if (isIpv4)
        shown = QHostAddress(ipv4);
    tell(QStringLiteral("The relay refused a connection from %1: the address is not allowed (RelayAllow).")
             .arg(shown.toString()));
}

void RelayServer::adopt(qintptr descriptor)
{
    // Set before Qt takes the descriptor; a system that refuses it still serves the connection.
    AcceptedSocket::setKeepAlive(descriptor, kKeepAlive);
    auto *socket = new QTcpSocket(this);
    // Qt buffers without limit by default; with a limit it stops reading from the kernel when the
    // buffer is full, and TCP flow control takes over.
    socket->setReadBufferSize(kReadBufferSize);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        AcceptedSocket::close(descriptor);
        return;
    }
    Peer peer;
    peer.watch = PeerWatch(descriptor);
    peer.arrival = m_nextArrival++;
    peer.quietUntil = QDeadlineTimer(m_limits.idleTime);
    peer.firstBytesGrace = QDeadlineTimer(kFirstBytesGrace);
    m_peers.emplace(socket, std::move(peer));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this,
        [this, socket](QAbstractSocket::SocketError e) { onError(socket, e); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
}

bool RelayServer::hasBytesWaiting(QTcpSocket *socket) const
{
    return socket->bytesAvailable() > 0 || isReady(socket);
}

bool RelayServer::canMakeWay(QTcpSocket *socket, const Peer &peer) const
{
    // A command that waits for its first turn, or whose frame may still wait for the line, stays:
    // a burst's clients send and close, and each of their commands is to reach the line. Bytes
    // that the system holds and Qt has not yet seen count: a connection taken from the backlog a
    // moment ago has its command there.
    if (!peer.frameOnLine.hasExpired() || awaitsOutcome(peer))
        return false;
    if (peer.hadTurn)
        return true;
    return peer.firstBytesGrace.hasExpired() && !hasBytesWaiting(socket)
        && AcceptedSocket::unreadBytes(socket->socketDescriptor()) == 0;
}

bool RelayServer::awaitsOutcome(const Peer &peer)
{
    // Only until its wait is over: a reply already given but held back behind bytes the peer
    // sent since is no reason to stay, or a peer that never stops sending could never make way.
    return std::any_of(peer.replies.begin(), peer.replies.end(),
        [](const Peer::Reply &r) { return r.awaited(); });
}

QTcpSocket *RelayServer::longestHeldThatCanMakeWay() const
{
    QTcpSocket *found = nullptr;
    quint64 arrival = 0;
    for (const auto &[socket, peer] : m_peers) {
        if ((!found || peer.arrival < arrival) && canMakeWay(socket, peer)) {
            found = socket;
            arrival = peer.arrival;
        }
    }
    return found;
}

void RelayServer::sweep()
{
    QList<QTcpSocket *> idle;
    for (auto &[socket, peer] : m_peers) {
        // Replies whose wait is over are given up, and those behind them go out.
        sendReplies(socket, peer);
        if (!peer.closed && peer.quietUntil.hasExpired() && peer.frameOnLine.hasExpired() && peer.replies.empty()
            && !hasBytesWaiting(socket)) {
            idle.append(socket);
        }
    }
    for (QTcpSocket *socket : std::as_const(idle)) {
        socket->disconnect(this);
        // A reply still in the socket's own buffer (its write waits for the event loop) would go
        // with the abort; handed to the system now, it leaves before the close.
        socket->flush();
        socket->abort();
        forget(socket);
    }
    // A frame that left the line may let its connection make way for a newcomer.
    updateAccepting();
    scheduleSweep();
}

void RelayServer::scheduleSweep()
{
    if (!m_acceptNotifier) {
        m_sweepTimer->stop();
        return;
    }
    std::optional<std::chrono::milliseconds> next;
    const auto consider = [&next](const QDeadlineTimer &deadline) {
        if (deadline.isForever())
            return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        if (!next || left < *next)
            next = left;
    };
    for (const auto &[socket, peer] : m_peers) {
        // The end of a frame's time on the line, or of its wait for its outcome, may let its
        // connection make way for a newcomer; a reply given and held back goes once the peer's
        // bytes are read, not at a time.
        if (!peer.frameOnLine.hasExpired())
            consider(peer.frameOnLine);
        for (const Peer::Reply &reply : peer.replies) {
            if (!reply.given)
                consider(reply.due);
        }
        if (peer.replies.empty() && peer.frameOnLine.hasExpired() && !peer.closed && !hasBytesWaiting(socket))
            consider(peer.quietUntil);
        // The end of its grace may let a silent newcomer make way.
        if (!peer.hadTurn && !peer.firstBytesGrace.hasExpired())
            consider(peer.firstBytesGrace);
    }
    if (next)
        m_sweepTimer->start(*next);
    else
        m_sweepTimer->stop();
}

void RelayServer::updateAccepting()
{
    if (!m_acceptNotifier)
        return;
    // Past the bound with no connection that can make way, or while a failure's pause runs,
    // newcomers wait in the kernel's backlog.
    const bool room = m_peers.size() < static_cast<size_t>(m_limits.maxConnections) || longestHeldThatCanMakeWay();
    m_acceptNotifier->setEnabled(room && !m_acceptRetry->isActive());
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
        // A client that closes after sending is the normal end of a command; only a reset is news,
        // and not one that a reply provoked from a peer that had closed already.
        if (it->second.watch.wasReset() && !it->second.replied)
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
            // The link's queue, this frame included, is as long as the frame may wait for the line.
            Peer &peer = m_peers.at(socket);
            peer.hadTurn = true;
            const std::chrono::microseconds queued = m_queuedLineTime();
            peer.frameOnLine = after(queued);
            peer.quietUntil = after(queued, m_limits.idleTime);
            // The frame read now waits for the line, then for the set's answer.
            for (Peer::Reply &reply : peer.replies) {
                if (reply.due.isForever())
                    reply.due = after(queued, m_limits.answerTimeout + kReplyMargin);
            }
        }
        if (socket->bytesAvailable() > 0) {
            // The receiver left bytes behind; they wait their turn behind the others.
            markReady(socket);
        } else if (m_peers.at(socket).closed) {
            discard(socket);
        } else {
            // All read, for now: replies held back behind these bytes may go.
            sendReplies(socket, m_peers.at(socket));
        }
    }
    updateAccepting();
    scheduleSweep();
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

void RelayServer::tell(const QString &text)
{
    QMetaObject::invokeMethod(this, [this, text] { emit notice(text); }, Qt::QueuedConnection);
}
