#pragma once

#include "peerwatch.h"
#include "relayapi.h"

#include <QObject>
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
// serial link, untouched; the server never writes to a connection.
//
// Reads are taken from a posted call, never inside Qt's socket notification, so that the receiver
// may do as it likes with the connection, and connections that became ready together take turns.
//
// Senders can outrun the serial line by far, with big reads or with many small ones. Bytes are taken
// from connections only while the link's queue costs at most kLineTimeBound of line time; beyond
// that, connections with bytes waiting are left unread, Qt's read buffer (kReadBufferSize per
// connection) fills, Qt stops reading from the kernel, and TCP holds the senders back. Ready
// connections take turns, one read of at most kMaxFrame bytes each, so a client's command waits for
// at most one frame of each other connection, however much they send. Nothing is dropped, joined
// or reordered within a connection.
//
// Senders can also outrun it with connections: at most kMaxConnections are held at once. Past that
// the server stops accepting, so the kernel's backlog fills and TCP makes further senders wait;
// accepting resumes as soon as a held connection goes. A failing accept (the process out of
// descriptors, say) is reported once and tried again after a growing pause, never at once.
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

    RelayServer(quint16 port, std::function<std::chrono::microseconds()> queuedLineTime, QObject *parent = nullptr);
    ~RelayServer() override;

    quint16 port() const { return m_port; }

    bool open() override;
    void close() override;
    bool isListening() const override;
    QString errorText() const override { return m_errorText; }

    int connectionCount() const override { return static_cast<int>(m_peers.size()); }
    bool isHoldingBack() const override;
    void linkQueueShrunk() override;

signals:
    // Bytes are waiting on `connection` and the link has room for them: the receiver reads them now,
    // at most kMaxFrame, as one frame. The connection may be gone once the receiver returns to the
    // event loop. The receiver may close the server, or delete it, before it returns.
    void clientRead(QTcpSocket *connection);
    // A failure on a connection or on the listening socket, worded for the user. Delivered from the
    // event loop, never from inside a socket notification, so a receiver may open a modal box.
    void clientError(const QString &text);

private:
    struct Peer
    {
        PeerWatch watch;
        bool closed = false; // the peer has gone; discard once its last bytes are read
    };

    void acceptPending();
    void adopt(qintptr descriptor);
    void updateAccepting();
    void onReadyRead(QTcpSocket *socket);
    void onError(QTcpSocket *socket, int error);
    void onDisconnected(QTcpSocket *socket);
    void onAcceptError(int code);
    void markReady(QTcpSocket *socket);
    bool isReady(QTcpSocket *socket) const;
    void scheduleDrain();
    void drain();
    void discard(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    void report(const QString &text);

    quint16 m_port;
    std::function<std::chrono::microseconds()> m_queuedLineTime;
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
