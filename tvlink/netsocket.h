#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

class Wakeup;

// The few socket calls that the network port needs, one file per platform (BSD sockets, Winsock).
// Sockets are non-blocking, not inherited by child processes, send every byte at once (no Nagle
// delay) and never raise SIGPIPE; every wait is bounded by the time given.
namespace NetSocket {

using Handle = std::intptr_t;
constexpr Handle kNoSocket = -1;

// One address to try: the platform's socket address, as bytes.
struct Endpoint
{
    QByteArray socketAddress;
};

// Looks the host up. Blocks for as long as the system resolver takes, which no call can shorten:
// run it where that cannot hold anyone up.
std::vector<Endpoint> resolve(const QByteArray &host, quint16 port);

// The host as an IP address literal; never asks a name server. Empty when it is no literal.
std::vector<Endpoint> resolveLiteral(const QByteArray &host, quint16 port);

// A connected socket, or kNoSocket when the connection was refused, failed or did not stand within
// `timeout`, or `stop` (when given) turned true meanwhile: it is looked at every few milliseconds.
Handle connectWithin(const Endpoint &to, std::chrono::milliseconds timeout, const std::atomic<bool> *stop = nullptr);

enum class SendResult {
    Sent,
    TimedOut, // the connection stands but took nothing within the time
    Failed, // the connection is gone
};
SendResult sendByte(Handle socket, char byte, std::chrono::milliseconds timeout);

// Reads and drops whatever the peer sent, without waiting. False when the peer has closed the
// connection or it failed.
bool discardReceived(Handle socket);

enum class ReceiveResult {
    Received, // `bytes` holds what came
    Nothing, // the connection stands, nothing is waiting
    Closed, // the peer closed the connection, or it failed
};
// What the peer sent, at most `maxSize` bytes, without waiting.
ReceiveResult receive(Handle socket, QByteArray &bytes, qsizetype maxSize);

// Waits until the socket has bytes to read (or is closed), `timeout` passes or `wakeup` is raised.
// Without a socket (kNoSocket), for the wake-up call or the time alone.
void waitReadable(Handle socket, Wakeup &wakeup, std::chrono::milliseconds timeout);

void close(Handle socket);

} // namespace NetSocket
