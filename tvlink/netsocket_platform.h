#pragma once

#include "netsocket.h"

// What the system does for NetSocket: one file per platform (BSD sockets, Winsock), picked in
// CMake. netsocket.cpp holds what both do alike; close(), declared in netsocket.h, is the platform
// files' own.
namespace NetSocket::Platform {

// The endpoints found for the host; with `literalOnly` only an IP address literal, never asking a
// name server.
std::vector<Endpoint> lookUp(const QByteArray &host, quint16 port, bool literalOnly);

// A non-blocking, uninherited socket for the endpoint's address family, with the options that a
// frame's connection needs, or kNoSocket.
Handle openFor(const Endpoint &to);

enum class Connecting {
    Connected,
    InProgress, // stands or fails once the socket is writable
    Failed,
};
Connecting startConnect(Handle socket, const Endpoint &to);
// Once a connection in progress made the socket writable: whether it stands.
bool connectionStands(Handle socket);

// One read that never waits, of at most `size` bytes: Received with `got` > 0, Nothing, or Closed
// (the peer closed the connection, or it failed). An interruption by a signal is retried here.
ReceiveResult receiveSome(Handle socket, char *buffer, qsizetype size, qsizetype &got);

// Waits until the socket has bytes to read (or is closed), the time passes or `wakeup` is raised.
void waitReadableOrWoken(Handle socket, Wakeup &wakeup, std::chrono::milliseconds timeout);

} // namespace NetSocket::Platform
