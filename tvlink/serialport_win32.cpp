// Win32 serial port: a communications device opened for synchronous reading and writing.
#include "serialport.h"

#include "networkport.h"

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

class Win32SerialPort final : public SerialPort
{
public:
    explicit Win32SerialPort(DeviceMapper mapper)
        : m_mapper(std::move(mapper))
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
        const QString path = m_mapper ? m_mapper(name) : defaultDevicePath(name);
        // The device name goes to the ANSI entry point byte for byte, as the user typed it.
        const QByteArray native = path.toLocal8Bit();
        m_handle = ::CreateFileA(native.constData(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!isOpen())
            return false;
        // The first step that fails ends the configuration; the handle stays and is written with
        // whatever the port reached until then.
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

    void purge() override
    {
        // INVALID_HANDLE_VALUE is also the current process's pseudo-handle: never pass it on.
        if (!isOpen())
            return;
        ::PurgeComm(m_handle, PURGE_TXCLEAR);
        ::PurgeComm(m_handle, PURGE_RXCLEAR);
    }

    // The bound is the port's write time-out (50 ms, set at open): the driver applies it to each
    // synchronous write, and reconfiguring the port per byte would break its settings-once rule.
    bool writeByte(char byte, std::chrono::milliseconds) override
    {
        if (!isOpen())
            return false;
        DWORD written = 0;
        // A write that times out still reports success, with nothing written: the count decides.
        return ::WriteFile(m_handle, &byte, 1, &written, nullptr) && written == 1;
    }

private:
    DeviceMapper m_mapper;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

} // namespace

std::unique_ptr<SerialPort> createSerialPort(DeviceMapper mapper)
{
    return withNetworkAddresses(std::make_unique<Win32SerialPort>(std::move(mapper)));
}
