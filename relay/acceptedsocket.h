#pragma once

#include <QtGlobal>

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
};

// The next connection waiting on the non-blocking `listening` socket, ready to be handed to
// QTcpSocket::setSocketDescriptor(). A connection that its client reset before it was taken is
// passed over.
Result take(qintptr listening);

// Closes a connection that was taken but could not be used.
void close(qintptr descriptor);

} // namespace AcceptedSocket
