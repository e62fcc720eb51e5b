/*
 * Gives tests a pseudo-terminal in place of a serial device: the program opens the slave path
 * while the test reads and writes the master. The master is non-blocking, so the reading methods
 * wait in poll() and then drain it through readAvailable(), which also notes when bytes arrived.
 * Stalling and resuming the line work by sending flow-control characters to the slave's terminal
 * settings.
 */
#include "ptypair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Start from a cooked line as a fresh device would be, so tests see what the program changes.
    termios cooked{};
    ::tcgetattr(m_slave, &cooked);
    cooked.c_oflag |= OPOST | ONLCR;
    // The size bits are cleared first because CS8 contains the bit of CS7: adding CS7 to CS8 would
    // still give CS8.
    cooked.c_cflag = (cooked.c_cflag & ~CSIZE) | CS7 | PARENB;
    ::cfsetospeed(&cooked, B38400);
    ::cfsetispeed(&cooked, B38400);
    ::tcsetattr(m_slave, TCSANOW, &cooked);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

QByteArray PtyPair::readAvailable()
{
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        // Ends the loop when the non-blocking master has nothing left.
        if (n <= 0)
            break;
        // One time is taken per read(), so bytes that came in one chunk share it.
        const auto now = std::chrono::steady_clock::now();
        for (ssize_t i = 0; i < n; ++i)
            m_timed.push_back({buf[i], now});
        out.append(buf, n);
    }
    return out;
}

QByteArray PtyPair::readBytes(int count, std::chrono::milliseconds timeout)
{
    QByteArray out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        // Drains all that waits, so the result may exceed the count: 10 waiting bytes come back
        // whole when 3 were asked for.
        out += readAvailable();
    }
    return out;
}

QByteArray PtyPair::readUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    QByteArray out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        // The quiet time starts anew after each read but is cut to what remains of the timeout:
        // with 50 ms of quiet and 30 ms left, it waits 30. Silence from the start returns an empty
        // result.
        const int wait = static_cast<int>(std::min<long long>(left, quiet.count()));
        if (::poll(&p, 1, wait) <= 0)
            break;
        out += readAvailable();
    }
    return out;
}

void PtyPair::writeFromTv(const QByteArray &bytes)
{
    ssize_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the next one starts behind those already
        // taken.
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
}

void PtyPair::stallLine()
{
    termios tio{};
    ::tcgetattr(m_master, &tio);
    // IXON must be set before the stop character is sent, or the program would receive it as data.
    tio.c_iflag |= IXON;
    tio.c_cc[VSTOP] = '\x13'; // the pair was made from zeroed characters
    tio.c_cc[VSTART] = '\x11';
    ::tcsetattr(m_master, TCSANOW, &tio);
    writeFromTv(QByteArray(1, '\x13'));
}

void PtyPair::resumeLine()
{
    writeFromTv(QByteArray(1, '\x11'));
}
