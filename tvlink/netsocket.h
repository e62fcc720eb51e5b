#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <vector>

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
// `timeout`.
Handle connectWithin(const Endpoint &to, std::chrono::milliseconds timeout);

enum class SendResult {
    Sent,
    TimedOut, // the connection stands but took nothing within the time
    Failed, // the connection is gone
};
SendResult sendByte(Handle socket, char byte, std::chrono::milliseconds timeout);

// Reads and drops whatever the peer sent, without waiting. False when the peer has closed the
// connection or it failed.
bool discardReceived(Handle socket);

void close(Handle socket);

} // namespace NetSocket
