#pragma once

#include "peerwatch.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <map>

class QTcpServer;
class QTcpSocket;
class QTimer;
class SerialLink;

// The relay's listening side: whatever a connection delivers in one read becomes one frame on the
// serial link, untouched; the server never writes to a connection.
//
// Reads are taken from a clean stack (a posted call), never inside Qt's socket notification, because
// writing a frame runs the message pump and may close or delete the very connection being read.
//
// A sender can outrun the serial line by far. Bytes are taken from a connection only while the
// link's queue holds at most kQueueBound bytes; beyond that, connections with bytes waiting are left
// unread, Qt's read buffer (kReadBufferSize per connection) fills, Qt stops reading from the kernel,
// and TCP holds the senders back. When the queue shrinks, the waiting connections are read in the
// order in which they became ready. Nothing is dropped, joined or reordered.
class RelayServer : public QObject
{
    Q_OBJECT
public:
    // Five pending connections, as the relay was first specified, silently lose commands on Linux
    // when a burst of clients connects: the kernel drops handshakes beyond the backlog although the
    // client has already sent and closed. A longer queue costs nothing and loses nothing.
    static constexpr int kBacklog = 128;
    static constexpr qint64 kReadBufferSize = 64 * 1024;
    static constexpr qint64 kQueueBound = 64 * 1024;

    RelayServer(SerialLink &link, quint16 port, QObject *parent = nullptr);
    ~RelayServer() override;

    quint16 port() const { return m_port; }
    // Pending connections the system keeps for us (kBacklog unless changed; takes effect at open()).
    // A storm of connection requests beyond it is held back by the system, which retries them later.
    void setBacklog(int backlog);

    // Binds every local interface and listens; no effect while already listening. On failure the
    // server stays stopped and errorText() holds what the user is told.
    bool open();
    // Closes every connection and then the listening socket.
    void close();
    bool isListening() const;
    QString errorText() const { return m_errorText; }

    int connectionCount() const { return static_cast<int>(m_peers.size()); }
    // True while the link's queue is too full to take more bytes from connections.
    bool isHoldingBack() const;

signals:
    // Bytes are waiting on `connection` and the link has room for them: the receiver reads them all
    // now, as one frame. The connection may be gone once the receiver returns to the event loop.
    void clientRead(QTcpSocket *connection);
    // A failure on a connection or on the listening socket, worded for the user. Delivered from the
    // event loop, never from inside a socket notification, so a receiver may open a modal box.
    void clientError(const QString &text);

private:
    struct Peer
    {
        PeerWatch watch;
        bool ready = false;  // waiting in m_ready for its read
        bool closed = false; // the peer has gone; discard once its last bytes are read
    };

    void acceptPending();
    void onReadyRead(QTcpSocket *socket);
    void onError(QTcpSocket *socket, int error);
    void onDisconnected(QTcpSocket *socket);
    void onAcceptError(int error);
    void scheduleDrain();
    void drain();
    void discard(QTcpSocket *socket);
    void report(const QString &text);

    SerialLink &m_link;
    quint16 m_port;
    QTcpServer *m_server = nullptr;
    QTimer *m_acceptRetry = nullptr;
    std::map<QTcpSocket *, Peer> m_peers;
    std::deque<QPointer<QTcpSocket>> m_ready;
    bool m_drainPosted = false;
    bool m_acceptFailing = false;
    QString m_errorText;
};
