#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// One serial device, opened once for the life of the program and never reconfigured.
// Every operation is harmless on a port that failed to open: it does nothing and reports false,
// so the rest of the program never has to ask whether a television is connected.
class SerialPort
{
public:
    virtual ~SerialPort() = default;

    // Opens the named device and sets 9600 baud, 8 data bits, no parity, one stop bit and
    // untranslated output; every other line setting stays as found. True only when all steps worked.
    virtual bool open(const QString &name) = 0;
    virtual bool isOpen() const = 0;

    // Drops bytes not yet transmitted, then bytes received and not read.
    virtual void purge() = 0;

    // Writes one byte and waits until the device has transmitted it, all within `timeout`.
    // A byte that does not make it in time is abandoned; the result says which happened.
    virtual bool writeByte(char byte, std::chrono::milliseconds timeout) = 0;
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
