// Loopback test clients on Winsock. Socket handles are passed as int, as on POSIX: Windows keeps
// socket handles within 32 bits.
#include "loopback.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace Loopback {
namespace {

SOCKET asSocket(int fd)
{
    return static_cast<SOCKET>(static_cast<unsigned>(fd));
}

void setBlocking(SOCKET socket, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
}

// Qt starts Winsock for its own sockets; a test may use ours first.
void startWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

} // namespace

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int connectTo(quint16 port, Connect mode)
{
    startWinsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return -1;
    if (mode != Connect::Blocking)
        setBlocking(socket, false);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0 && ::WSAGetLastError() != WSAEWOULDBLOCK) {
        ::closesocket(socket);
        return -1;
    }
    const int fd = static_cast<int>(socket);
    if (mode != Connect::Pumped)
        return fd;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
        timeval now{0, 0};
        if (::select(0, nullptr, &writable, &failed, &now) > 0) {
            // A refused connection shows in the exception set, not as an error on the socket.
            if (FD_ISSET(socket, &failed))
                break;
            setBlocking(socket, true);
            return fd;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ::closesocket(socket);
    return -1;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const int n = ::send(asSocket(fd), bytes.constData() + done, int(bytes.size() - done), 0);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void resetClose(int fd)
{
    linger l{1, 0};
    ::setsockopt(asSocket(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
    ::closesocket(asSocket(fd));
}

void orderlyClose(int fd)
{
    ::shutdown(asSocket(fd), SD_SEND);
    ::closesocket(asSocket(fd));
}

bool closedByServer(int fd)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(asSocket(fd), &readable);
    timeval now{0, 0};
    if (::select(0, &readable, nullptr, nullptr, &now) <= 0)
        return false;
    char c;
    return ::recv(asSocket(fd), &c, 1, 0) <= 0;
}

} // namespace Loopback
