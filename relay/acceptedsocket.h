#pragma once

#include <QHostAddress>
#include <QtGlobal>

#include <chrono>
#include <optional>

// Taking a connection from a listening socket ourselves, so that a failure is seen.
//
// Qt's own server treats a process out of descriptors as a passing condition: it says nothing,
// and since the connection is still waiting, it is called again at once, over and over. The relay
// server takes its connections through this call instead and decides itself what a failure means.
// acceptedsocket_posix.cpp and acceptedsocket_win32.cpp hold the system calls.
namespace AcceptedSocket {

struct Result
{
    // The new connection, or -1.
    qintptr descriptor = -1;
    // With no connection: the Windows Sockets number of the failure, or 0 when none is waiting.
    int error = 0;
    // Who connected, as the system gave it on taking the connection.
    QHostAddress peer;
};

// TCP keep-alive: after `idle` without traffic the system probes the peer every `interval`, and
// after `probes` unanswered probes it ends the connection, so that a peer that vanished without a
// word (switched off, cable pulled) frees what it held.
struct KeepAlive
{
    std::chrono::seconds idle{0};
    std::chrono::seconds interval{0};
    int probes = 0;
    friend bool operator==(const KeepAlive &, const KeepAlive &) = default;
};

// The next connection waiting on the non-blocking `listening` socket, ready to be handed to
// QTcpSocket::setSocketDescriptor(). A connection that its client reset before it was taken is
// passed over.
Result take(qintptr listening);

// Switches keep-alive on for the connection, with these times; false when the system refused.
// Where the system fixes the number of probes itself (Windows before version 10), that number
// stays.
bool setKeepAlive(qintptr descriptor, const KeepAlive &keepAlive);
// Whether keep-alive is on for the connection.
bool keepAliveIsOn(qintptr descriptor);
// The times the system keeps for the connection now; none where the system does not tell them
// (Windows before version 10 has no options to read them with).
std::optional<KeepAlive> keepAliveOf(qintptr descriptor);

// Bytes that have arrived on the connection and are still with the system, not yet taken into
// Qt's buffer; 0 when the system cannot say.
qint64 unreadBytes(qintptr descriptor);

// Closes a connection that was taken but could not be used.
void close(qintptr descriptor);

} // namespace AcceptedSocket
