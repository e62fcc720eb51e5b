// Win32 serial port: a communications device opened for synchronous reading and writing.
#include "serialport.h"

#include "networkport.h"
#include "platform/deadline.h"
#include "wakeup.h"

#include <QDeadlineTimer>

#include <windows.h>

#include <algorithm>

QString defaultDevicePath(const QString &name)
{
    // CreateFileA finds COM1 to COM9 under their bare names only; from COM10 on a port exists only
    // in the device namespace. Without the prefix such a port could never open, so it is added,
    // and the user's own spelling is kept after it.
    const QStringView number = QStringView(name).mid(3);
    const bool isCom = name.size() > 4 && name.size() <= 12 && name.startsWith(QLatin1String("com"), Qt::CaseInsensitive)
                       && number.front() != u'0'
                       && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (isCom)
        return QStringLiteral("\\\\.\\") + name;
    return name;
}

namespace {

// Every value below is what the television's serial interface and the original program use.
constexpr DWORD kQueueSize = 2048;
constexpr DWORD kBaudRate = 9600;
constexpr BYTE kByteSize = 8;
constexpr DWORD kReadIntervalTimeout = 40;
constexpr DWORD kReadTotalTimeoutMultiplier = 1;
constexpr DWORD kReadTotalTimeoutConstant = 160;
constexpr DWORD kWriteTotalTimeoutMultiplier = 0;
constexpr DWORD kWriteTotalTimeoutConstant = 50;
// EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY | EV_RING, although nothing waits for the events.
constexpr DWORD kEventMask = 0x107;

QString systemWords(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString words = length ? QString::fromWCharArray(text, int(length)).trimmed() : QStringLiteral("error %1").arg(error);
    ::LocalFree(text);
    // The system's sentences end in a full stop; ours add their own.
    if (words.endsWith(u'.'))
        words.chop(1);
    return words;
}

class Win32SerialPort final : public SerialPort
{
public:
    Win32SerialPort(DeviceMapper mapper, std::function<bool(qintptr)> applySettings)
        : m_mapper(std::move(mapper))
        , m_applySettings(std::move(applySettings))
    {
    }
    ~Win32SerialPort() override
    {
        if (isOpen())
            ::CloseHandle(m_handle);
    }

    bool open(const QString &name) override
    {
        // An open port is never reopened or reconfigured.
        if (isOpen())
            return false;
        m_name = name;
        m_gone = false;
        const QString path = m_mapper ? m_mapper(name) : defaultDevicePath(name);
        // The device name goes to the ANSI entry point byte for byte, as the user typed it. The
        // messages name the port as typed too: the device-namespace prefix is the program's doing.
        const QByteArray native = path.toLocal8Bit();
        m_handle = ::CreateFileA(native.constData(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!isOpen()) {
            const DWORD error = ::GetLastError();
            // A COM port that another program has open refuses access to every other one.
            m_busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
            m_error = m_busy ? QStringLiteral("%1 is in use by another program").arg(name)
                             : QStringLiteral("%1: %2").arg(name, systemWords(error));
            return false;
        }
        // Only a character device is a serial line. A file (a mistyped path) is refused, as on
        // POSIX, so that command bytes are never written over its contents.
        if (::GetFileType(m_handle) != FILE_TYPE_CHAR) {
            ::CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
            m_error = QStringLiteral("%1 is no serial port").arg(name);
            return false;
        }
        // The first step that fails ends the configuration; the handle stays and is written with
        // whatever the port reached until then.
        const bool applied = m_applySettings ? m_applySettings(reinterpret_cast<qintptr>(m_handle)) : configure();
        if (!applied) {
            m_error = QStringLiteral("%1 does not take the line settings (9600 8N1): %2").arg(name, systemWords(::GetLastError()));
            return false;
        }
        m_error.clear();
        return true;
    }

    bool configure()
    {
        if (!::SetupComm(m_handle, kQueueSize, kQueueSize))
            return false;
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!::GetCommState(m_handle, &dcb))
            return false;
        dcb.BaudRate = kBaudRate;
        dcb.StopBits = ONESTOPBIT;
        dcb.Parity = NOPARITY;
        dcb.ByteSize = kByteSize;
        if (!::SetCommState(m_handle, &dcb))
            return false;
        COMMTIMEOUTS timeouts{};
        if (!::GetCommTimeouts(m_handle, &timeouts))
            return false;
        timeouts.ReadTotalTimeoutConstant = kReadTotalTimeoutConstant;
        timeouts.ReadIntervalTimeout = kReadIntervalTimeout;
        timeouts.ReadTotalTimeoutMultiplier = kReadTotalTimeoutMultiplier;
        timeouts.WriteTotalTimeoutMultiplier = kWriteTotalTimeoutMultiplier;
        timeouts.WriteTotalTimeoutConstant = kWriteTotalTimeoutConstant;
        if (!::SetCommTimeouts(m_handle, &timeouts))
            return false;
        return ::SetCommMask(m_handle, kEventMask) != 0;
    }

    bool isOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }
    bool isGone() const override { return isOpen() && m_gone; }
    bool reopen() override
    {
        if (isOpen()) {
            ::CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
        open(m_name);
        return isOpen();
    }
    QString errorText() const override { return m_error; }
    bool wasBusy() const override { return m_busy; }

    void beginFrame(bool dropUnsent) override
    {
        // INVALID_HANDLE_VALUE is also the current process's pseudo-handle: never pass it on.
        if (isOpen() && dropUnsent)
            ::PurgeComm(m_handle, PURGE_TXCLEAR);
    }

    // The bound is the port's write time-out (50 ms, set at open): the driver applies it to each
    // synchronous write, and reconfiguring the port per byte would break its settings-once rule.
    bool writeByte(char byte, std::chrono::milliseconds) override
    {
        if (!isOpen())
            return false;
        DWORD written = 0;
        // A write that times out still reports success, with nothing written: the count decides.
        if (::WriteFile(m_handle, &byte, 1, &written, nullptr))
            return written == 1;
        noteError(::GetLastError());
        return false;
    }

    QByteArray read(qsizetype maxSize) override
    {
        const DWORD waiting = bytesWaiting();
        if (waiting == 0 || maxSize <= 0)
            return {};
        // No more than the driver holds, so that the read returns at once whatever the port's
        // read time-outs say.
        QByteArray bytes(qsizetype(std::min<qint64>(waiting, maxSize)), Qt::Uninitialized);
        DWORD got = 0;
        if (!::ReadFile(m_handle, bytes.data(), DWORD(bytes.size()), &got, nullptr)) {
            noteError(::GetLastError());
            return {};
        }
        bytes.truncate(qsizetype(got));
        return bytes;
    }

    // A synchronous port has no wait for its input that a write could run beside (both would queue
    // on the handle), so the driver's queue is looked at in short steps, with the wake-up call as
    // the sleep between them: a few steps a second while nothing is expected, finer while the link
    // waits for an answer, which is when it asks for short waits.
    void waitForInput(std::chrono::milliseconds timeout) override
    {
        const QDeadlineTimer deadline(timeout);
        const DWORD step = timeout > std::chrono::milliseconds(2000) ? 50 : 5;
        HANDLE wakeup = reinterpret_cast<HANDLE>(m_wakeup.handle());
        for (;;) {
            if (bytesWaiting() > 0 || deadline.hasExpired())
                return;
            const DWORD left = DWORD(Deadline::waitMilliseconds(deadline));
            if (::WaitForSingleObject(wakeup, std::min(left, step)) == WAIT_OBJECT_0)
                return;
        }
    }

    void wake() override { m_wakeup.raise(); }
    void stop() override { m_wakeup.raise(); }

private:
    DWORD bytesWaiting() const
    {
        if (!isOpen())
            return 0;
        DWORD errors = 0;
        COMSTAT status{};
        if (::ClearCommError(m_handle, &errors, &status))
            return status.cbInQue;
        noteError(::GetLastError());
        return 0;
    }

    // The errors with which a USB adapter's port answers once it was pulled out; a write's
    // time-out is no error at all (see writeByte()).
    void noteError(DWORD error) const
    {
        switch (error) {
        case ERROR_BAD_COMMAND:
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_HANDLE:
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
        case ERROR_FILE_NOT_FOUND:
            m_gone = true;
            m_error = QStringLiteral("%1: %2").arg(m_name, systemWords(error));
            break;
        default:
            break;
        }
    }

    DeviceMapper m_mapper;
    std::function<bool(qintptr)> m_applySettings;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    mutable QString m_error;
    bool m_busy = false;
    Wakeup m_wakeup;
    QString m_name;
    // Set from the const look at the driver's queue too: the device said it is no more.
    mutable bool m_gone = false;
};

} // namespace

std::unique_ptr<SerialPort> createSerialPort(DeviceMapper mapper)
{
    return withNetworkAddresses(std::make_unique<Win32SerialPort>(std::move(mapper), nullptr));
}

std::unique_ptr<SerialPort> createSerialPortWithSettings(DeviceMapper mapper, std::function<bool(qintptr)> applySettings)
{
    return withNetworkAddresses(std::make_unique<Win32SerialPort>(std::move(mapper), std::move(applySettings)));
}
