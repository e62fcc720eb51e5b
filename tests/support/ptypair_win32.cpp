// The pseudo-terminal of a Windows test: leased from the Linux-side pty broker of the Wine runner.
//
// Protocol (tests/wine/ptybroker.cpp is the other side): the test sends one command per line,
//   LEASE | SETTINGS | WRITE <hex> | STALL | RESUME | STALLLINE | RESUMELINE
// and the broker sends messages of a type byte, a 4-byte big-endian length and the payload:
//   'D' bytes that arrived on the master side, as they arrive, after the time the broker read them
//       (8 bytes, big-endian nanoseconds of its raw monotonic clock);  'R' the answer to a command.
#include "ptypair.h"

#include "platform/writeall.h"

#include <QByteArrayList>
#include <QtEndian>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

using Clock = std::chrono::steady_clock;

SOCKET asSocket(qintptr handle)
{
    return static_cast<SOCKET>(handle);
}

// Where the runner's broker listens: "127.0.0.1:<port>" in LG_PTY_BROKER.
bool brokerAddress(sockaddr_in &to)
{
    const QByteArray address = qgetenv("LG_PTY_BROKER");
    const qsizetype colon = address.lastIndexOf(':');
    if (colon < 0)
        return false;
    bool ok = false;
    const int port = address.mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return false;
    to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    return ::inet_pton(AF_INET, address.left(colon).constData(), &to.sin_addr) == 1;
}

bool waitReadable(SOCKET socket, std::chrono::milliseconds wait)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    const long long ms = std::max<long long>(0, wait.count());
    timeval tv{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    return ::select(0, &readable, nullptr, nullptr, &tv) == 1;
}

// When a byte reached the pty. Under Wine this process's steady clock is the raw monotonic clock
// that the broker stamps its reads with, so the stamp is taken as it is: the hop from the broker to
// the test, which a busy machine can stretch by milliseconds, is left out. A stamp from the future
// would be another clock's: then the time the byte reached the test is all there is.
Clock::time_point arrival(quint64 brokerNanoseconds)
{
    const Clock::time_point now = Clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(brokerNanoseconds));
    const Clock::time_point stamped{sinceEpoch};
    return stamped <= now ? stamped : now;
}

long long msLeft(Clock::time_point deadline)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

} // namespace

PtyPair::PtyPair()
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    sockaddr_in to;
    if (!brokerAddress(to)) {
        qWarning("PtyPair: LG_PTY_BROKER is not set; Windows tests run under tests/wine/run-tests.sh");
        return;
    }
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return;
    // Bytes towards the television must not wait for more to come.
    const BOOL noDelay = TRUE;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay), sizeof noDelay);
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        ::closesocket(socket);
        return;
    }
    m_master = static_cast<qintptr>(socket);
    const QByteArray port = command("LEASE");
    if (!port.startsWith("COM")) {
        qWarning("PtyPair: the broker has no free pty (%s)", port.constData());
        ::closesocket(socket);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLatin1(port);
}

PtyPair::~PtyPair()
{
    // The broker takes the pty back and resets it for the next lease.
    if (m_master != -1)
        ::closesocket(asSocket(m_master));
    ::WSACleanup();
}

int PtyPair::masterFd() const
{
    return -1;
}

// Takes every complete message out of the inbox: data into `data`, the last answer into `reply`.
bool PtyPair::takeMessages(QByteArray &data, QByteArray *reply)
{
    bool answered = false;
    for (;;) {
        if (m_inbox.size() < 5)
            break;
        const quint32 length = qFromBigEndian<quint32>(m_inbox.constData() + 1);
        if (m_inbox.size() < 5 + qsizetype(length))
            break;
        const char type = m_inbox.at(0);
        const QByteArray payload = m_inbox.mid(5, length);
        m_inbox.remove(0, 5 + length);
        if (type == 'D' && payload.size() >= 8) {
            const auto when = arrival(qFromBigEndian<quint64>(payload.constData()));
            const QByteArray bytes = payload.mid(8);
            for (char c : bytes)
                m_timed.push_back({c, when});
            data += bytes;
        } else if (type == 'R' && reply) {
            *reply = payload;
            answered = true;
            break; // later data belongs to the next read
        }
    }
    return answered;
}

// Reads what the broker sent, waiting at most `wait` for the first of it.
bool PtyPair::receive(std::chrono::milliseconds wait)
{
    if (m_master == -1 || !waitReadable(asSocket(m_master), wait))
        return false;
    char buf[4096];
    const int n = ::recv(asSocket(m_master), buf, sizeof buf, 0);
    if (n <= 0)
        return false;
    m_inbox.append(buf, n);
    return true;
}

QByteArray PtyPair::command(const QByteArray &line)
{
    if (m_master == -1)
        return {};
    const QByteArray request = line + '\n';
    if (writeAll(m_master, request, QDeadlineTimer(QDeadlineTimer::Forever)) != WriteResult::Written)
        return {};
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        QByteArray reply;
        if (takeMessages(m_unread, &reply))
            return reply;
        if (msLeft(deadline) <= 0 || !receive(std::chrono::milliseconds(msLeft(deadline))))
            return {};
    }
}

QByteArray PtyPair::readAvailable()
{
    QByteArray out = std::exchange(m_unread, {});
    takeMessages(out, nullptr);
    while (receive(std::chrono::milliseconds(0)))
        takeMessages(out, nullptr);
    return out;
}

QByteArray PtyPair::readBytes(int count, std::chrono::milliseconds timeout)
{
    QByteArray out = readAvailable();
    const auto deadline = Clock::now() + timeout;
    while (out.size() < count) {
        const long long left = msLeft(deadline);
        if (left <= 0)
            break;
        if (receive(std::chrono::milliseconds(left)))
            takeMessages(out, nullptr);
    }
    return out;
}

QByteArray PtyPair::readUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    QByteArray out = readAvailable();
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const long long left = msLeft(deadline);
        if (left <= 0)
            break;
        if (!receive(std::chrono::milliseconds(std::min<long long>(left, quiet.count()))))
            break;
        takeMessages(out, nullptr);
    }
    return out;
}

void PtyPair::writeFromTv(const QByteArray &bytes)
{
    command("WRITE " + bytes.toHex());
}

PtyPair::LineSettings PtyPair::lineSettings()
{
    // "baud=9600 ibaud=9600 bits=8 parity=0 stop=1 opost=0 onlcr=1"
    LineSettings line;
    const QByteArray reply = command("SETTINGS");
    for (const QByteArray &field : reply.split(' ')) {
        const qsizetype eq = field.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = field.left(eq);
        const int value = field.mid(eq + 1).toInt();
        if (key == "baud")
            line.baud = value;
        else if (key == "ibaud")
            line.inputBaud = value;
        else if (key == "bits")
            line.dataBits = value;
        else if (key == "parity")
            line.parity = value != 0;
        else if (key == "stop")
            line.stopBits = value;
        else if (key == "opost")
            line.postProcessing = value != 0;
        else if (key == "onlcr")
            line.crlf = value != 0;
        else if (key == "raw")
            line.rawInput = value != 0;
        line.valid = true;
    }
    return line;
}

void PtyPair::stall()
{
    command("STALL");
}

void PtyPair::resume()
{
    command("RESUME");
    // What the broker forwarded before the stall took hold is still the program's output; the
    // fill itself never reaches the test.
}

void PtyPair::stallLine()
{
    command("STALLLINE");
}

void PtyPair::resumeLine()
{
    command("RESUMELINE");
}
