// The watch on Winsock: a duplicate of the connection's socket, asked how the connection ended.
#include "peerwatch.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

namespace {

SOCKET asSocket(qintptr handle)
{
    return static_cast<SOCKET>(handle);
}

bool isResetCode(int error)
{
    return error == WSAECONNRESET || error == WSAECONNABORTED;
}

// The kernel's own record, where the system keeps one for us (Windows 10 version 1703 and later):
// a peer's orderly close leaves the connection half-open (CLOSE_WAIT) for as long as we hold it,
// only a reset takes it to CLOSED.
bool stateSaysReset(SOCKET socket, bool &known)
{
    DWORD version = 0;
    TCP_INFO_v0 info{};
    DWORD length = 0;
    known = ::WSAIoctl(socket, SIO_TCP_INFO, &version, sizeof version, &info, sizeof info, &length, nullptr, nullptr) == 0;
    return known && info.State == TCPSTATE_CLOSED;
}

// Otherwise the connection's remaining use tells. A reset connection refuses every further call
// with WSAECONNRESET; one that the peer closed in order still reads its end (0) and still takes a
// send. A zero-byte send puts nothing on the wire, and the read only peeks, and only when the
// socket is readable, so neither can block or change what Qt sees.
bool useSaysReset(SOCKET socket)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval now{0, 0};
    if (::select(0, &readable, nullptr, nullptr, &now) == 1) {
        char byte = 0;
        if (::recv(socket, &byte, 1, MSG_PEEK) == SOCKET_ERROR && isResetCode(::WSAGetLastError()))
            return true;
    }
    const char nothing = 0;
    return ::send(socket, &nothing, 0, 0) == SOCKET_ERROR && isResetCode(::WSAGetLastError());
}

} // namespace

qintptr PeerWatch::duplicateSocket(qintptr socketDescriptor)
{
    // A second handle on the same socket: the connection stays ours to ask after Qt closes its
    // handle. Duplicating into our own process is what WSADuplicateSocket is for (DuplicateHandle
    // is not safe for sockets).
    WSAPROTOCOL_INFOW info{};
    if (::WSADuplicateSocketW(asSocket(socketDescriptor), ::GetCurrentProcessId(), &info) != 0)
        return kNoHandle;
    const SOCKET duplicate = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
    return duplicate != INVALID_SOCKET ? static_cast<qintptr>(duplicate) : kNoHandle;
}

bool PeerWatch::connectionWasReset(qintptr handle)
{
    const SOCKET socket = asSocket(handle);
    bool known = false;
    const bool reset = stateSaysReset(socket, known);
    return known ? reset : useSaysReset(socket);
}

void PeerWatch::closeHandle(qintptr handle)
{
    ::closesocket(asSocket(handle));
}
