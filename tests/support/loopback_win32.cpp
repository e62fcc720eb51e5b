// Loopback sockets on Winsock. Socket handles are passed as int, as on POSIX: Windows keeps socket
// handles within 32 bits.
#include "loopback.h"

#include "platform/writeall.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace Loopback {
namespace {

// Goes through unsigned so that a handle with its top bit set is not sign-extended where SOCKET
// has 64 bits: -1 becomes 0xFFFFFFFF, not 0xFFFFFFFFFFFFFFFF.
SOCKET asSocket(int fd)
{
    return static_cast<SOCKET>(static_cast<unsigned>(fd));
}

void setBlocking(SOCKET socket, bool blocking)
{
    // FIONBIO takes the non-blocking flag, so the argument is turned round: 1 switches blocking
    // off.
    u_long nonBlocking = blocking ? 0 : 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
}

// Qt starts Winsock for its own sockets; a test may use ours first.
void startWinsock()
{
    // The initialiser of a static local runs once, even when several threads arrive together, so
    // each entry point can call this freely.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// Splits milliseconds into seconds and microseconds: 5250 ms gives 5 s and 250000 us. A negative
// wait becomes 0, which makes select() look once and return.
timeval asTimeval(std::chrono::milliseconds wait)
{
    const long long ms = std::max<long long>(0, wait.count());
    return timeval{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
}

bool waitReadable(SOCKET socket, std::chrono::milliseconds wait)
{
    // select() rewrites the set it is given, so it is built anew for each call.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval tv = asTimeval(wait);
    // Winsock ignores the first argument. A timeout (0) and an error (-1) both count as not
    // readable, while an ended stream counts as readable.
    return ::select(0, &readable, nullptr, nullptr, &tv) == 1;
}

// Writable: the connection stands; in the exception set: it failed (Winsock reports a refused
// connection there, not as an error on the socket).
enum class Connecting { Stands, Failed, Waiting };
Connecting connecting(SOCKET socket, std::chrono::milliseconds wait)
{
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval tv = asTimeval(wait);
    // A select() error counts as Waiting like a timeout: connectTo() then tries again until its
    // deadline, and waitConnected() answers false.
    if (::select(0, nullptr, &writable, &failed, &tv) <= 0)
        return Connecting::Waiting;
    // At least one set holds the socket here, so a socket that did not fail must be writable.
    return FD_ISSET(socket, &failed) ? Connecting::Failed : Connecting::Stands;
}

int intOption(SOCKET socket, int level, int name)
{
    // All bits start set, so an option written as one byte of 1 leaves 0xFFFFFF01 here. The mask
    // below turns that into 1, and 0xFFFFFF00 into 0; without it, an option that is off would come
    // out non-zero.
    int value = -1;
    int length = sizeof value;
    if (::getsockopt(socket, level, name, reinterpret_cast<char *>(&value), &length) != 0)
        return -1;
    // Some options are a one-byte BOOL under some systems: only the bytes written count.
    if (length == 1)
        value &= 0xff;
    return value;
}

} // namespace

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before the probe's destructor closes the socket and gives the port up.
    return probe.serverPort();
}

int connectTo(quint16 port, Connect mode)
{
    startWinsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return -1;
    // Only in Blocking mode does connect() itself wait for the outcome. A NoWait socket is still
    // non-blocking when the caller gets it.
    if (mode != Connect::Blocking)
        setBlocking(socket, false);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // WSAEWOULDBLOCK is how Winsock says that a non-blocking attempt is under way, where POSIX has
    // EINPROGRESS.
    if (::connect(socket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0 && ::WSAGetLastError() != WSAEWOULDBLOCK) {
        ::closesocket(socket);
        return -1;
    }
    const int fd = static_cast<int>(socket);
    if (mode != Connect::Pumped)
        return fd;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // Looks without waiting, since the server may need the event loop below to accept this
        // connection.
        const Connecting state = connecting(socket, std::chrono::milliseconds(0));
        if (state == Connecting::Failed)
            break;
        if (state == Connecting::Stands) {
            // A pumped connection is handed out blocking, just like one made with
            // Connect::Blocking.
            setBlocking(socket, true);
            return fd;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ::closesocket(socket);
    return -1;
}

bool waitConnected(int fd, std::chrono::milliseconds timeout)
{
    // Failed and Waiting both give false; the socket stays open and is still the caller's to
    // close.
    return connecting(asSocket(fd), timeout) == Connecting::Stands;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    // asSocket() comes first so that widening to qintptr adds no sign bits. The deadline never
    // expires, so a peer that stops reading can hold this call up.
    return writeAll(qintptr(asSocket(fd)), bytes, QDeadlineTimer(QDeadlineTimer::Forever)) == WriteResult::Written;
}

void resetClose(int fd)
{
    // Linger on with a time of zero: closesocket() discards what is unsent and resets the
    // connection.
    linger l{1, 0};
    ::setsockopt(asSocket(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
    ::closesocket(asSocket(fd));
}

// shutdown() puts the end of the stream behind the data already queued, before the handle is given
// up.
void orderlyClose(int fd)
{
    ::shutdown(asSocket(fd), SD_SEND);
    ::closesocket(asSocket(fd));
}

void shutdownSending(int fd)
{
    ::shutdown(asSocket(fd), SD_SEND);
}

bool closedByServer(int fd)
{
    // Winsock's recv() has no MSG_DONTWAIT and would wait on a blocking socket, so readiness is
    // asked first.
    if (!waitReadable(asSocket(fd), std::chrono::milliseconds(0)))
        return false;
    char c;
    return ::recv(asSocket(fd), &c, 1, 0) <= 0;
}

bool isReadable(int fd)
{
    return waitReadable(asSocket(fd), std::chrono::milliseconds(0));
}

QByteArray readBytes(int fd, qsizetype count, std::chrono::milliseconds timeout)
{
    QByteArray all;
    char buffer[65536];
    while (all.size() < count) {
        // The full timeout applies to each wait, not to the whole call: a peer that sends a little
        // at a time can keep it going for longer. An end by timeout, close or error returns what
        // came so far.
        if (!waitReadable(asSocket(fd), timeout))
            break;
        const int n = ::recv(asSocket(fd), buffer, int(std::min<qsizetype>(sizeof buffer, count - all.size())), 0);
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    return all;
}

QByteArray readNow(int fd)
{
    QByteArray all;
    char buffer[65536];
    // Checked before each recv(), as a blocking socket would hang on the first read after the last
    // byte.
    while (waitReadable(asSocket(fd), std::chrono::milliseconds(0))) {
        const int n = ::recv(asSocket(fd), buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    return all;
}

int unreadBytes(int fd)
{
    u_long queued = 0;
    // -1 sets a failed query apart from an empty queue, which gives 0.
    if (::ioctlsocket(asSocket(fd), FIONREAD, &queued) != 0)
        return -1;
    return static_cast<int>(queued);
}

std::optional<int> unsentBytes(int)
{
    // Winsock has no call for a socket's send queue (and Wine no SIO_TCP_INFO).
    return std::nullopt;
}

int ownEndOf(int accepted)
{
    // The accepted connection's remote port is the local port of the other end: if the peer is at
    // port 40000, the socket sought is the one bound to 40000. Both values are in network byte
    // order, so no conversion is needed.
    sockaddr_in peer{};
    int length = sizeof peer;
    if (::getpeername(asSocket(accepted), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return -1;
    // A process cannot list its sockets, but handle values are small multiples of four: every one
    // that getsockname() takes is a socket of this process.
    for (unsigned handle = 4; handle < 0x10000; handle += 4) {
        if (int(handle) == accepted)
            continue;
        sockaddr_in local{};
        int localLength = sizeof local;
        if (::getsockname(static_cast<SOCKET>(handle), reinterpret_cast<sockaddr *>(&local), &localLength) == 0
            && local.sin_family == AF_INET && local.sin_port == peer.sin_port)
            return int(handle);
    }
    return -1;
}

void limitSendBuffer(int fd, int bytes)
{
    ::setsockopt(asSocket(fd), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&bytes), sizeof bytes);
}

bool hasNoDelay(int fd)
{
    return intOption(asSocket(fd), IPPROTO_TCP, TCP_NODELAY) > 0;
}

bool hasKeepAlive(int fd)
{
    return intOption(asSocket(fd), SOL_SOCKET, SO_KEEPALIVE) > 0;
}

bool isInherited(int fd)
{
    DWORD flags = 0;
    return ::GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<quintptr>(asSocket(fd))), &flags)
           && (flags & HANDLE_FLAG_INHERIT);
}

Listener::Listener(int backlog, int receiveBuffer, quint16 port)
{
    startWinsock();
    // Not inherited, as on POSIX: a program started meanwhile must not hold the port.
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    // Returning early leaves m_fd at -1 and m_port at 0, so isValid() is false and the destructor
    // has nothing to close.
    if (socket == INVALID_SOCKET)
        return;
    // No SO_REUSEADDR: on Windows it lets a second listener take a port that is in use.
    if (receiveBuffer > 0)
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&receiveBuffer),
                     sizeof receiveBuffer);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof at;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(socket, backlog) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&at), &length) != 0) {
        ::closesocket(socket);
        return;
    }
    // Stored only after bind(), listen() and getsockname() have all worked. The address now holds
    // the real port, also when 0 was asked for.
    m_fd = static_cast<int>(socket);
    m_port = ntohs(at.sin_port);
}

Listener::~Listener()
{
    for (const int fd : m_accepted)
        ::closesocket(asSocket(fd));
    if (m_fd >= 0)
        ::closesocket(asSocket(m_fd));
}

bool Listener::hasPending() const
{
    return waitReadable(asSocket(m_fd), std::chrono::milliseconds(0));
}

int Listener::accept(std::chrono::milliseconds timeout)
{
    // accept() has no timeout of its own, so the waiting is done here.
    if (!waitReadable(asSocket(m_fd), timeout))
        return -1;
    const SOCKET socket = ::accept(asSocket(m_fd), nullptr, nullptr);
    if (socket == INVALID_SOCKET)
        return -1;
    const int fd = static_cast<int>(socket);
    // From here on the listener owns the socket; closing it early goes through closeAccepted(),
    // which also takes it off this list.
    m_accepted.push_back(fd);
    return fd;
}

void Listener::closeAccepted(int fd, bool reset)
{
    if (reset) {
        linger l{1, 0};
        ::setsockopt(asSocket(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
    }
    // Handle values are reused, so one left in the list could make the destructor close a socket
    // that is not its own.
    m_accepted.erase(std::remove(m_accepted.begin(), m_accepted.end(), fd), m_accepted.end());
    ::closesocket(asSocket(fd));
}

} // namespace Loopback
