// POSIX serial port: termios on a tty device (a real UART, a USB adapter or a pseudo-terminal).
#include "serialport.h"

#include "networkport.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

QString defaultDevicePath(const QString &name)
{
    // "ComN", N from 1 without a leading zero, at most nine digits.
    const QStringView number = QStringView(name).mid(3);
    const bool isCom = name.size() > 3 && name.size() <= 12 && name.startsWith(QLatin1String("com"), Qt::CaseInsensitive)
                       && number.front() != u'0'
                       && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (isCom)
        return QStringLiteral("/dev/ttyS%1").arg(number.toLongLong() - 1);
    return name;
}

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

class PosixSerialPort final : public SerialPort
{
public:
    explicit PosixSerialPort(DeviceMapper mapper)
        : m_mapper(std::move(mapper))
    {
    }
    ~PosixSerialPort() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(const QString &name) override
    {
        if (m_fd >= 0)
            return false;
        const QString path = m_mapper ? m_mapper(name) : defaultDevicePath(name);
        if (path.isEmpty())
            return false;
        const QByteArray native = QFile::encodeName(path);
        // Non-blocking so that a port waiting for its carrier cannot hang start-up; writes are
        // bounded by poll instead.
        const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Only a terminal device is a serial line. Anything else (a regular file, a FIFO) is
        // refused, so a mistyped path can never have command bytes written over its contents.
        if (!::isatty(fd)) {
            ::close(fd);
            return false;
        }
        // A serial port belongs to one program at a time, as on Windows: a port that another
        // program has locked counts as busy.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        ::ioctl(m_fd, TIOCEXCL);

        termios tio{};
        if (::tcgetattr(m_fd, &tio) != 0)
            return false;
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
        tio.c_cflag |= CS8;
        // Bytes leave exactly as given, as the Windows driver sends them.
        tio.c_oflag &= ~OPOST;
        if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
            return false;
        // Queue sizes, read time-outs and the event mask have no POSIX counterpart.
        return true;
    }

    bool isOpen() const override { return m_fd >= 0; }

    void purge() override
    {
        if (m_fd < 0)
            return;
        ::tcflush(m_fd, TCOFLUSH);
        ::tcflush(m_fd, TCIFLUSH);
    }

    bool writeByte(char byte, std::chrono::milliseconds timeout) override
    {
        if (m_fd < 0)
            return false;
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const ssize_t n = ::write(m_fd, &byte, 1);
            if (n == 1)
                break;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            const int left = remainingMs(deadline);
            if (left <= 0)
                return false;
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, left) < 0 && errno != EINTR)
                return false;
        }
        // Wait until the byte has left the driver, so that the pause after a frame is real
        // silence on the line and a stalled line costs at most the time-out.
        for (;;) {
            int queued = 0;
            if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
                return true;
            if (remainingMs(deadline) <= 0)
                return false;
            ::usleep(200);
        }
    }

private:
    DeviceMapper m_mapper;
    int m_fd = -1;
};

} // namespace

std::unique_ptr<SerialPort> createSerialPort(DeviceMapper mapper)
{
    return withNetworkAddresses(std::make_unique<PosixSerialPort>(std::move(mapper)));
}
