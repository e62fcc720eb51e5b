#pragma once

#include "acceptedsocket.h"
#include "peerallowlist.h"
#include "peerwatch.h"
#include "relayapi.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

// The relay's listening side: whatever a connection delivers in one read becomes one frame on the
// serial link, untouched.
//
// Reads are taken from a posted call, never inside Qt's socket notification, so that the receiver
// may do as it likes with the connection, and connections that became ready together take turns.
//
// Senders can outrun the serial line by far, with big reads or with many small ones. Bytes are taken
// from connections only while the link's queue costs at most kLineTimeBound of line time; beyond
// that, connections with bytes waiting are left unread, Qt's read buffer (kReadBufferSize per
// connection) fills, Qt stops reading from the kernel, and TCP holds the senders back. Ready
// connections take turns, one read of at most kMaxFrame bytes each, so a client's command waits for
// at most one frame of each other connection, however much they send. Nothing is joined or
// reordered within a connection, and nothing is dropped but the unread bytes of a connection that
// makes way (below).
//
// Senders can also outrun it with connections: at most kMaxConnections are held at once. Past that
// a newcomer is taken only in place of the connection held longest that can make way: one whose
// command neither waits for its first turn nor, once read, for the line (so a burst of clients
// that each send and close loses nothing), and that is not brand new; its unread bytes are
// dropped. While none can, the server stops accepting, the kernel's backlog (kBacklog, room for a
// burst) fills and TCP makes further senders wait. A failing accept (the process out of
// descriptors, say) is reported once and tried again after a growing pause, never at once.
//
// Idle peers never shut the relay: a connection that has sent nothing within kIdleTime of being
// taken, or within kIdleTime after its last frame left the line, is closed; and TCP keep-alive
// (kKeepAlive) ends connections whose peer vanished without a word. Whether a frame has left the
// line is told by what the link's queue cost when the frame joined it: the line takes at most that
// long to get to its end.
//
// A frame read through read() is answered: the receiver hands its outcome back with reply(), and the
// line goes out on the connection it came from, after the replies to the frames read before it
// there, so a client that sends several frames gets one line each, in order. A frame waits for its
// reply at most as long as the link's queue was when it joined it and the answer time-out after
// that (Limits::answerTimeout); past that it gets none, and the frames behind it theirs. While a
// frame waits for its reply its connection is neither idle nor makes way, and the idle time counts
// from its last reply. No line is written while bytes of the peer wait unread: a peer that sent and
// closed may be behind them, and a line reaching a closed peer comes back as a reset, which would
// take those bytes (its frames) with it; a reply so held back, its outcome known, keeps no place
// (a peer that never stops sending would never make way). A peer that has gone before its reply
// takes nothing and costs nothing: the reply is dropped, and a reset that a late line provokes is no
// news. Replies that a peer does not read, or that wait for its bytes to be read, pile up to
// kMaxUnsentReplyBytes at most; past that they are dropped.
//
// Only allowed peers are served (PeerAllowList over Access::allow): others are closed unread as
// soon as they are taken, and each refused address is told once through notice(), never a box.
//
// The server knows the link only by what its queue costs (`queuedLineTime`), and is told through
// linkQueueShrunk() when the queue shrinks: it lives in a module of its own, which must not carry a
// second copy of the link's class.
class RelayServer : public RelayServerApi
{
    Q_OBJECT
public:
    // After a failed accept, accepting waits this long, twice as long after each further failure,
    // at most kAcceptRetryLongest: soon back once the shortage is over, never busy while it lasts.
    static constexpr std::chrono::milliseconds kAcceptRetryFirst{100};
    static constexpr std::chrono::milliseconds kAcceptRetryLongest{1600};
    // A connection quiet this long is closed: long enough for any client to send its command once
    // connected, short enough that idle peers free their slots before a person gives up on a key.
    static constexpr std::chrono::milliseconds kIdleTime{3000};
    // A peer gone without a word is found within a minute and a half (60 s + 3 x 10 s).
    static constexpr AcceptedSocket::KeepAlive kKeepAlive{std::chrono::seconds(60), std::chrono::seconds(10), 3};
    // A connection taken a moment ago may not have its command yet (a client sends once its
    // connection stands, a round trip later), so one that has sent nothing makes way only after
    // this; idle peers still free their slots for a newcomer within it.
    static constexpr std::chrono::milliseconds kFirstBytesGrace{500};
    // Refused addresses told one by one; past this many in one run of the server, the rest go
    // unsaid, so that a scan of the network costs neither memory nor a flood of notices.
    static constexpr int kRefusalsTold = 16;

    // What a frame's reply may take beyond its answer time-out: the outcome is known on the link's
    // thread and posted to ours.
    static constexpr std::chrono::milliseconds kReplyMargin{250};
    // Replies written and not yet taken by the peer, at most: a peer that sends and never reads
    // gets no more once this much waits for it.
    static constexpr qint64 kMaxUnsentReplyBytes = 16 * 1024;
    // The link's own answer time-out, unless told another (RelayServerApi::setAnswerTimeout()).
    static constexpr std::chrono::milliseconds kAnswerTimeout{1000};

    // The bounds and times of the server, which tests make small to stay short.
    struct Limits
    {
        int maxConnections = kMaxConnections;
        std::chrono::milliseconds idleTime = kIdleTime;
        std::chrono::milliseconds answerTimeout = kAnswerTimeout;
    };

    // A frame read for the receiver, and how reply() names it.
    struct Frame
    {
        QByteArray text;
        quint64 number = 0;
    };

    RelayServer(quint16 port, std::function<std::chrono::microseconds()> queuedLineTime, Access access = {},
        QObject *parent = nullptr);
    ~RelayServer() override;

    quint16 port() const { return m_port; }
    // Takes effect for connections taken from now on, and for the bound at once.
    void setLimits(const Limits &limits);
    Limits limits() const { return m_limits; }

    bool open() override;
    void close() override;
    bool isListening() const override;
    QString errorText() const override { return m_errorText; }

    int connectionCount() const override { return static_cast<int>(m_peers.size()); }
    bool isHoldingBack() const override;
    void linkQueueShrunk() override;
    void setAnswerTimeout(std::chrono::milliseconds timeout) override;
    void reply(quint64 frame, const QByteArray &line) override;

    // For the receiver of clientRead: the frame waiting on `connection` (at most kMaxFrame bytes),
    // whose reply is now due.
    Frame read(QTcpSocket *connection);
    // Frames read and not yet answered or given up, on every connection.
    int repliesDue() const;

signals:
    // Bytes are waiting on `connection` and the link has room for them: the receiver reads them now,
    // at most kMaxFrame, as one frame. The connection may be gone once the receiver returns to the
    // event loop. The receiver may close the server, or delete it, before it returns.
    void clientRead(QTcpSocket *connection);
    // A failure on a connection or on the listening socket, worded for the user. Delivered from the
    // event loop, never from inside a socket notification, so a receiver may open a modal box.
    void clientError(const QString &text);
    // News for the user that needs no answer: a refused peer (once per address), a setting that is
    // ignored (once per server). Delivered from the event loop; not for a box.
    void notice(const QString &text);

private:
    struct Peer
    {
        PeerWatch watch;
        // The order connections were taken in: the lowest has been held longest.
        quint64 arrival = 0;
        bool closed = false; // the peer has gone; discard once its last bytes are read
        bool hadTurn = false; // a read of it has gone to the link
        // Until this passes, a connection that has sent nothing yet keeps its place.
        QDeadlineTimer firstBytesGrace;
        // Until this passes, its last frame may still wait for the line.
        QDeadlineTimer frameOnLine{0};
        // Closed as idle when this passes with nothing more sent.
        QDeadlineTimer quietUntil;
        // Frames read through read(), in order, until their replies have gone out or their wait is
        // over; `due` is set once the frame is in the link's queue.
        struct Reply
        {
            quint64 frame = 0;
            QDeadlineTimer due{QDeadlineTimer::Forever};
            bool given = false;
            QByteArray line;
            // Its outcome is not known yet, and its wait for it is not over.
            bool awaited() const { return !given && !due.hasExpired(); }
        };
        std::deque<Reply> replies;
        // A reply has been written: a reset after it may be the peer that had closed before it.
        bool replied = false;
    };

    void acceptPending();
    bool isAllowed(const QHostAddress &peer);
    void refuse(const AcceptedSocket::Result &taken);
    void adopt(qintptr descriptor);
    bool hasBytesWaiting(QTcpSocket *socket) const;
    bool canMakeWay(QTcpSocket *socket, const Peer &peer) const;
    // A frame of the connection still waits for its outcome, within its wait.
    static bool awaitsOutcome(const Peer &peer);
    QTcpSocket *longestHeldThatCanMakeWay() const;
    void sweep();
    void scheduleSweep();
    void updateAccepting();
    void onReadyRead(QTcpSocket *socket);
    void onError(QTcpSocket *socket, int error);
    void onDisconnected(QTcpSocket *socket);
    void onAcceptError(int code);
    void markReady(QTcpSocket *socket);
    bool isReady(QTcpSocket *socket) const;
    void scheduleDrain();
    void drain();
    void sendReplies(QTcpSocket *socket, Peer &peer);
    void flushSoon(QTcpSocket *socket);
    void discard(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    void report(const QString &text);
    void tell(const QString &text);

    quint16 m_port;
    std::function<std::chrono::microseconds()> m_queuedLineTime;
    Limits m_limits;
    QHostAddress m_bindAddress{QHostAddress::Any};
    PeerAllowList m_allowList;
    // What the settings said that could not be used, told at the first open.
    QStringList m_settingNotices;
    // The machine's own networks, for the default allow-list; looked up again when a peer would be
    // refused and the last look is older than a few seconds (an address may have come since).
    QList<PeerAllowList::Network> m_ownNetworks;
    QDeadlineTimer m_ownNetworksFresh{0};
    QSet<QHostAddress> m_refusalsTold;
    int m_refusalsTotal = 0;
    quint64 m_nextArrival = 0;
    quint64 m_nextFrame = 1;
    // Runs until the next idle connection is due to close, or the next held frame has left the line.
    QTimer *m_sweepTimer = nullptr;
    QTcpServer *m_server = nullptr;
    // Watches the listening socket while the server listens; enabled while it takes connections.
    QSocketNotifier *m_acceptNotifier = nullptr;
    // While it runs, accepting waits after a failure.
    QTimer *m_acceptRetry = nullptr;
    std::chrono::milliseconds m_acceptRetryDelay = kAcceptRetryFirst;
    bool m_acceptErrorReported = false;
    // Every connection held, and, in the order their bytes came, those waiting for their read.
    std::map<QTcpSocket *, Peer> m_peers;
    std::deque<QTcpSocket *> m_ready;
    bool m_drainPosted = false;
    QString m_errorText;
};
