#include "ptypair.h"

#include "platform/pollwait.h"
#include "platform/writeall.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

int speedInBits(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

} // namespace

PtyPair::PtyPair()
{
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    if (::openpty(&master, &m_slave, name, &raw, nullptr) != 0) {
        m_slave = -1;
        return;
    }
    m_master = master;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Start from a cooked line as a fresh device would be, so tests see what the program changes.
    termios cooked{};
    ::tcgetattr(m_slave, &cooked);
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_cflag = (cooked.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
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
        ::close(masterFd());
}

int PtyPair::masterFd() const
{
    return static_cast<int>(m_master);
}

QByteArray PtyPair::readAvailable()
{
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(masterFd(), buf, sizeof buf);
        if (n <= 0)
            break;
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
    const QDeadlineTimer deadline(timeout);
    while (out.size() < count && !deadline.hasExpired()) {
        if (pollUntil(masterFd(), POLLIN, deadline) > 0)
            out += readAvailable();
    }
    return out;
}

QByteArray PtyPair::readUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    QByteArray out;
    const QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        if (pollUntil(masterFd(), POLLIN, std::min(deadline, QDeadlineTimer(quiet))) <= 0)
            break;
        out += readAvailable();
    }
    return out;
}

void PtyPair::writeFromTv(const QByteArray &bytes)
{
    // What the terminal takes now; a full one drops the rest, as a line does that nobody reads.
    writeAll(masterFd(), bytes, QDeadlineTimer(0));
}

PtyPair::LineSettings PtyPair::lineSettings()
{
    LineSettings line;
    termios tio{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0)
        return line;
    line.valid = true;
    line.baud = speedInBits(cfgetospeed(&tio));
    line.inputBaud = speedInBits(cfgetispeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5: line.dataBits = 5; break;
    case CS6: line.dataBits = 6; break;
    case CS7: line.dataBits = 7; break;
    default: line.dataBits = 8; break;
    }
    line.parity = (tio.c_cflag & PARENB) != 0;
    line.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    line.postProcessing = (tio.c_oflag & OPOST) != 0;
    line.crlf = (tio.c_oflag & ONLCR) != 0;
    line.rawInput = !(tio.c_lflag & (ICANON | ECHO)) && !(tio.c_iflag & (ICRNL | INLCR | IGNCR));
    return line;
}

void PtyPair::stall()
{
    // Our own slave end writes into the same queue that the program's writes go to; the master is
    // simply not read until resume().
    // The kernel moves a pty's bytes on in the background: the line is full once it stayed full a
    // while, not when it first refused.
    const int flags = ::fcntl(m_slave, F_GETFL);
    ::fcntl(m_slave, F_SETFL, flags | O_NONBLOCK);
    const QByteArray chunk(256, 'x');
    for (int refused = 0; refused < 10;) {
        if (::write(m_slave, chunk.constData(), chunk.size()) > 0) {
            refused = 0;
        } else {
            ++refused;
            ::usleep(2000);
        }
    }
    ::fcntl(m_slave, F_SETFL, flags);
}

void PtyPair::resume()
{
    char buf[4096];
    while (::read(masterFd(), buf, sizeof buf) > 0) {
    }
    ::tcflush(m_slave, TCOFLUSH);
}

void PtyPair::stallLine()
{
    termios tio{};
    ::tcgetattr(masterFd(), &tio);
    tio.c_iflag |= IXON;
    tio.c_cc[VSTOP] = '\x13'; // the pair was made from zeroed characters
    tio.c_cc[VSTART] = '\x11';
    ::tcsetattr(masterFd(), TCSANOW, &tio);
    writeFromTv(QByteArray(1, '\x13'));
    // The line discipline takes the stop character in its own time: wait until a probe byte of our
    // own, written on the slave side, no longer gets through (what did get through is dropped).
    ::fcntl(m_slave, F_SETFL, ::fcntl(m_slave, F_GETFL) | O_NONBLOCK);
    for (int i = 0; i < 1000; ++i) {
        if (::write(m_slave, "", 1) < 0 && errno == EAGAIN)
            return;
        ::usleep(1000);
        char drop[64];
        while (::read(masterFd(), drop, sizeof drop) > 0) {
        }
    }
}

void PtyPair::resumeLine()
{
    writeFromTv(QByteArray(1, '\x11'));
}
