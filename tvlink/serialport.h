#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// One serial device, opened once for the life of the program and never reconfigured.
// Every operation is harmless on a port that failed to open: it does nothing and reports false,
// so the rest of the program never has to ask whether a television is connected.
//
// All calls but wake() and stop() come from one thread, the link's own; those two may come from
// any thread at any time.
class SerialPort
{
public:
    virtual ~SerialPort() = default;

    // Opens the named device and sets 9600 baud, 8 data bits, no parity, one stop bit and
    // untranslated output; every other line setting stays as found. True only when all steps
    // worked. A device that opened but refused a line setting stays open, with the settings it had
    // reached, and takes the frames all the same: open() is then false and isOpen() true, on every
    // platform. A file that is no serial device (a regular file, a FIFO) is never kept open.
    virtual bool open(const QString &name) = 0;
    // The device is open and bytes written to it reach it.
    virtual bool isOpen() const = 0;
    // Why the last open() was false, in words for the user ("No such file or directory"); empty
    // after an open that worked.
    virtual QString errorText() const = 0;
    // The device is there but another program holds it: worth trying again once it lets go.
    virtual bool wasBusy() const { return false; }

    // The device behind the port has gone: unplugged, its far end closed, the network server closed
    // the connection or cannot be reached. Bytes no longer reach it until it is opened again. A
    // byte's time-out or a stalled line is not "gone".
    virtual bool isGone() const { return false; }
    // Lets go of the device and opens the same name again, as open() would; true when the device
    // is open (a refused line setting included). For a device that has gone, or never opened.
    virtual bool reopen() { return false; }

    // A frame begins. With `dropUnsent` (the frame before lost a byte to its time-out) whatever of
    // it still waits in the driver is stale and is dropped. Nothing written whole is ever dropped,
    // and nothing received: the reader takes every byte as it arrives, so dropping received bytes
    // could only cut an answer in half.
    virtual void beginFrame(bool dropUnsent) = 0;

    // Writes one byte and waits until the device has transmitted it, all within `timeout`.
    // A byte that does not make it in time is abandoned; the result says which happened.
    virtual bool writeByte(char byte, std::chrono::milliseconds timeout) = 0;

    // What the device has received and nobody read yet, at most `maxSize` bytes, without waiting.
    virtual QByteArray read(qsizetype maxSize) = 0;
    // Waits until bytes are there to be read, `timeout` has passed or wake() was called, whichever
    // comes first. Spurious returns are allowed; the caller looks again.
    virtual void waitForInput(std::chrono::milliseconds timeout) = 0;
    // Ends the wait in progress (or the next one) at once. Safe from any thread.
    virtual void wake() = 0;
    // Safe from any thread, once the program is about to end: waits longer than a byte's (a network
    // port's name lookup or connect) end at once, now and from then on, so that the thread using the
    // port can be joined without delay.
    virtual void stop() = 0;
};

// Turns the text of the port field into a device path.
using DeviceMapper = std::function<QString(const QString &name)>;

// "ComN" (any letter case, N >= 1) names the N-th serial port of the platform; any other text is
// taken as a device path unchanged.
QString defaultDevicePath(const QString &name);

// The platform's serial port. `mapper` defaults to defaultDevicePath; tests pass their own so that
// "Com1" never reaches a real device. A "tcp://host:port" or "socket://host:port" text opens a
// NetworkPort instead, before any mapping, so that a network serial server is just another port.
std::unique_ptr<SerialPort> createSerialPort(DeviceMapper mapper = {});

// The same platform port with its line-settings step replaced by `applySettings`, which gets the
// device's native handle (a file descriptor on POSIX, a HANDLE on Windows) and says whether the
// settings took: for tests of a device that refuses its settings.
std::unique_ptr<SerialPort> createSerialPortWithSettings(DeviceMapper mapper,
                                                          std::function<bool(qintptr handle)> applySettings);
