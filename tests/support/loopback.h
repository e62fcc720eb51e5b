#pragma once

#include <QByteArray>
#include <QtGlobal>

// Plain loopback sockets, as a foreign program would use them against the relay.
namespace Loopback {

// A port on which nothing listens right now.
quint16 freePort();

// Pumped: the main thread runs its event loop until the connection stands (with a full backlog it
// stands only once the server, on that loop, has accepted those before it). Blocking: for helper
// threads, while the main thread's loop runs. NoWait: returns at once, the connection under way.
enum class Connect { Pumped, Blocking, NoWait };

// A connected socket to 127.0.0.1:port, or -1.
int connectTo(quint16 port, Connect mode = Connect::Pumped);
bool sendAll(int fd, const QByteArray &bytes);
// Closes with a reset instead of an orderly close.
void resetClose(int fd);
// Closes in order: what was sent is delivered, then the end of the stream.
void orderlyClose(int fd);
// True when the server closed its end (the read sees the end of the stream or a reset).
bool closedByServer(int fd);

} // namespace Loopback

using Loopback::closedByServer;
using Loopback::Connect;
using Loopback::connectTo;
using Loopback::freePort;
using Loopback::orderlyClose;
using Loopback::resetClose;
using Loopback::sendAll;
