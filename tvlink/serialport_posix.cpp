// POSIX serial port: termios on a tty device (a real UART, a USB adapter or a pseudo-terminal).
#include "serialport.h"

#include "networkport.h"
#include "platform/pollwait.h"
#include "platform/writeall.h"
#include "wakeup.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// 9600 baud, 8 data bits, no parity, one stop bit, bytes untranslated both ways; flow control and
// the handshake lines as found.
bool applyLineSettings(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8;
    // Bytes leave exactly as given, as the Windows driver sends them.
    tio.c_oflag &= ~OPOST;
    // And arrive as sent, as the Windows driver takes them. A terminal's defaults would hold the
    // television's answers back until a line end that never comes (they end in "x"), turn their
    // CRs into LFs, and echo every byte back to the television as if it were a command.
    tio.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
    tio.c_iflag &= ~(INLCR | IGNCR | ICRNL | ISTRIP | PARMRK);
    // A poll reports the first byte, not the first few.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

class PosixSerialPort final : public SerialPort
{
public:
    PosixSerialPort(DeviceMapper mapper, std::function<bool(qintptr)> applySettings)
        : m_mapper(std::move(mapper))
        , m_applySettings(std::move(applySettings))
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
        m_name = name;
        m_busy = false;
        m_gone = false;
        const QString path = m_mapper ? m_mapper(name) : defaultDevicePath(name);
        if (path.isEmpty()) {
            m_error = QStringLiteral("No port is named");
            return false;
        }
        m_path = path;
        const QByteArray native = QFile::encodeName(path);
        // Non-blocking so that a port waiting for its carrier cannot hang start-up; writes are
        // bounded by poll instead.
        const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // A port that another program made exclusive (TIOCEXCL) refuses every other open.
            m_busy = errno == EBUSY;
            m_error = m_busy ? QStringLiteral("%1 is in use by another program").arg(path)
                             : QStringLiteral("%1: %2").arg(path, systemWords(errno));
            return false;
        }
        // Only a terminal device is a serial line. Anything else (a regular file, a FIFO) is
        // refused, so a mistyped path can never have command bytes written over its contents.
        if (!::isatty(fd)) {
            ::close(fd);
            m_error = QStringLiteral("%1 is no serial port").arg(path);
            return false;
        }
        // A serial port belongs to one program at a time, as on Windows: a port that another
        // program has locked counts as busy. The lock goes with the last descriptor, so it ends with
        // the process however it ends. Not TIOCEXCL: on a pseudo-terminal whose other end stays open
        // (a bridge to a network serial server) that flag outlives our close and even a killed
        // process, and locks every ordinary user out until the bridge restarts.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            m_error = QStringLiteral("%1 is in use by another program").arg(path);
            m_busy = true;
            return false;
        }
        m_fd = fd;
        // Queue sizes, read time-outs and the event mask have no POSIX counterpart.
        const bool applied = m_applySettings ? m_applySettings(m_fd) : applyLineSettings(m_fd);
        if (!applied) {
            m_error = QStringLiteral("%1 does not take the line settings (9600 8N1): %2").arg(path, systemWords(errno));
            return false;
        }
        m_error.clear();
        return true;
    }

    bool isOpen() const override { return m_fd >= 0; }
    bool isGone() const override { return m_fd >= 0 && m_gone; }
    bool reopen() override
    {
        if (m_fd >= 0) {
            // The lock goes with the descriptor.
            ::close(m_fd);
            m_fd = -1;
        }
        open(m_name);
        return isOpen();
    }
    QString errorText() const override { return m_error; }
    bool wasBusy() const override { return m_busy; }

    void beginFrame(bool dropUnsent) override
    {
        // Only then: a pseudo-terminal reports its output queue empty while the kernel has not yet
        // passed the bytes on to its far end, and a flush there would cut a frame written whole.
        if (m_fd >= 0 && dropUnsent)
            ::tcflush(m_fd, TCOFLUSH);
    }

    bool writeByte(char byte, std::chrono::milliseconds timeout) override
    {
        if (m_fd < 0)
            return false;
        const QDeadlineTimer deadline(timeout);
        const WriteResult written = writeAll(m_fd, QByteArrayView(&byte, 1), deadline);
        if (written != WriteResult::Written) {
            // The device is no more (unplugged, a pseudo-terminal whose far end closed); any other
            // error is this byte's alone.
            const int error = errno;
            if (written == WriteResult::Failed && (error == EIO || error == ENXIO || error == ENODEV || error == EPIPE))
                markGone(systemWords(error));
            return false;
        }
        // Wait until the byte has left the driver, so that the pause after a frame is real
        // silence on the line and a stalled line costs at most the time-out.
        for (;;) {
            int queued = 0;
            if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
                return true;
            if (deadline.hasExpired())
                return false;
            ::usleep(200);
        }
    }

    QByteArray read(qsizetype maxSize) override
    {
        if (m_fd < 0 || maxSize <= 0)
            return {};
        QByteArray bytes(maxSize, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(m_fd, bytes.data(), static_cast<size_t>(maxSize));
            if (n > 0) {
                bytes.truncate(n);
                m_gone = false;
                return bytes;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // End of input or an error other than "nothing there" (a pseudo-terminal whose other
            // end closed, a USB adapter pulled out): the device reports it on every poll from now
            // on, so waits stop looking at it until it delivers again.
            if (n == 0)
                markGone(QStringLiteral("the device hung up"));
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                markGone(systemWords(errno));
            return {};
        }
    }

    void waitForInput(std::chrono::milliseconds timeout) override
    {
        pollfd p[2] = {{static_cast<int>(m_wakeup.handle()), POLLIN, 0}, {m_fd, POLLIN, 0}};
        const nfds_t count = (m_fd >= 0 && !m_gone) ? 2 : 1;
        // A device left out of the waits is looked at again now and then: it may deliver again.
        if (m_fd >= 0 && m_gone)
            timeout = std::min(timeout, std::chrono::milliseconds(1000));
        pollUntil(p, count, QDeadlineTimer(timeout));
        if (p[0].revents)
            m_wakeup.clear();
        // A device that hangs up answers every poll at once: it is read, and if nothing comes it
        // is left out of the waits until bytes come again.
        if (count == 2 && (p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p[1].revents & POLLIN))
            markGone(QStringLiteral("the device hung up"));
    }

    void wake() override { m_wakeup.raise(); }
    void stop() override { m_wakeup.raise(); }

private:
    void markGone(const QString &why)
    {
        m_gone = true;
        m_error = QStringLiteral("%1: %2").arg(m_path, why);
    }

    DeviceMapper m_mapper;
    std::function<bool(qintptr)> m_applySettings;
    int m_fd = -1;
    QString m_path;
    QString m_error;
    bool m_busy = false;
    Wakeup m_wakeup;
    QString m_name;
    // The device reported it is no more: end of input, a hang-up, or a write error that says so.
    bool m_gone = false;
};

} // namespace

std::unique_ptr<SerialPort> createSerialPort(DeviceMapper mapper)
{
    return withNetworkAddresses(std::make_unique<PosixSerialPort>(std::move(mapper), nullptr));
}

std::unique_ptr<SerialPort> createSerialPortWithSettings(DeviceMapper mapper, std::function<bool(qintptr)> applySettings)
{
    return withNetworkAddresses(std::make_unique<PosixSerialPort>(std::move(mapper), std::move(applySettings)));
}
