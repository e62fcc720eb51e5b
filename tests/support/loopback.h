#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <vector>

// Plain loopback sockets, as a foreign program would use them against the relay or as a network
// serial server would serve the network port. A socket is an int on every platform (Windows keeps
// socket handles within 32 bits); loopback_posix.cpp and loopback_win32.cpp hold the system calls.
namespace Loopback {

// A port on which nothing listens right now.
quint16 freePort();

// Pumped: the main thread runs its event loop until the connection stands (with a full backlog it
// stands only once the server, on that loop, has accepted those before it). Blocking: for helper
// threads, while the main thread's loop runs. NoWait: returns at once, the connection under way.
enum class Connect { Pumped, Blocking, NoWait };

// A connected socket to 127.0.0.1:port, or -1.
int connectTo(quint16 port, Connect mode = Connect::Pumped);
// Whether a connection begun with Connect::NoWait stands within `timeout`.
bool waitConnected(int fd, std::chrono::milliseconds timeout);
bool sendAll(int fd, const QByteArray &bytes);
// Closes with a reset instead of an orderly close.
void resetClose(int fd);
// Closes in order: what was sent is delivered, then the end of the stream.
void orderlyClose(int fd);
// Sends the end of the stream and keeps reading.
void shutdownSending(int fd);
// True when the server closed its end (the read sees the end of the stream or a reset).
bool closedByServer(int fd);
// True when something waits to be read: data, the end of the stream or a reset. Reads nothing.
bool isReadable(int fd);

// Reads until `count` bytes came or nothing came for `timeout`.
QByteArray readBytes(int fd, qsizetype count, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// Everything that is readable without waiting.
QByteArray readNow(int fd);
// Bytes received and not yet read.
int unreadBytes(int fd);
// Bytes sent and not yet taken by the peer, where the system tells (Linux does, Windows does not).
std::optional<int> unsentBytes(int fd);

// The other end of `accepted` when it is a socket of this process (the one a component under test
// made), or -1. For looking at only: it is never closed here.
int ownEndOf(int accepted);
// Sets how much a socket holds of what it sent and the peer did not take yet.
void limitSendBuffer(int fd, int bytes);
// Options of a socket as it stands.
bool hasNoDelay(int fd);
bool hasKeepAlive(int fd);
// Whether a program started by this one would inherit the socket.
bool isInherited(int fd);

// A listening socket on 127.0.0.1, served by the test itself: the system completes connections and
// keeps their bytes until the test accepts and reads, so a component can be driven on one thread.
class Listener
{
public:
    // `receiveBuffer` > 0 makes accepted connections hold few bytes, so a peer that never reads
    // fills up soon. A `backlog` of 0 makes the system drop connection requests once one waits.
    explicit Listener(int backlog = 16, int receiveBuffer = 0, quint16 port = 0);
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    bool isValid() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }
    QString address(const char *form = "tcp://127.0.0.1:%1") const { return QString::fromLatin1(form).arg(m_port); }

    // True when a connection waits to be accepted.
    bool hasPending() const;
    // The next connection, or -1 when none came within `timeout`. Closed with the listener.
    int accept(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Closes an accepted connection now; `reset` closes with a reset instead of an orderly close.
    void closeAccepted(int fd, bool reset = false);

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::vector<int> m_accepted;
};

} // namespace Loopback

using Loopback::closedByServer;
using Loopback::Connect;
using Loopback::connectTo;
using Loopback::freePort;
using Loopback::orderlyClose;
using Loopback::resetClose;
using Loopback::sendAll;
