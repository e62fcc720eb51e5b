#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <vector>

// A pseudo-terminal: the program under test opens slavePath() as its serial device, the test
// reads what arrives on the master side, byte by byte, with the time each byte was seen.
//
// On POSIX the pair is the test's own (openpty). A Windows program cannot make one, so there the
// pair is leased from the pty broker that the Wine test runner starts (tests/wine/ptybroker.cpp):
// slavePath() is a COM port name ("COM3") that the runner mapped to one of the broker's ptys, and
// the master side comes over a loopback connection. Arrival times are the broker's, taken when it
// read the byte off the pty (under Wine both read the same clock), not one loopback hop later.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master != -1; }
    QString slavePath() const { return m_slavePath; }
    // The master's descriptor, for Linux-only benchmarks that poll it themselves; -1 where the master
    // is remote. Tests read through the calls below, which work on both platforms.
    int masterFd() const;

    struct Byte
    {
        char value;
        std::chrono::steady_clock::time_point when;
    };

    // Everything readable now, without waiting.
    QByteArray readAvailable();
    // Reads until `count` bytes arrived or `timeout` passed; records arrival times in timedBytes().
    QByteArray readBytes(int count, std::chrono::milliseconds timeout);
    // Reads until no byte arrived for `quiet`, or `timeout` passed.
    QByteArray readUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);
    const std::vector<Byte> &timedBytes() const { return m_timed; }
    void clearTimed() { m_timed.clear(); }

    // Sends bytes towards the program (as the television would).
    void writeFromTv(const QByteArray &bytes);

    // The line as the device has it now (what the program under test set).
    struct LineSettings
    {
        bool valid = false;
        int baud = 0;          // output speed, bits per second
        int inputBaud = 0;
        int dataBits = 0;
        bool parity = false;
        int stopBits = 0;
        bool postProcessing = false; // output translated (OPOST), as a terminal does
        bool crlf = false;           // newline sent as CR LF (ONLCR), part of that translation
        bool rawInput = false;       // bytes received as sent: no line editing, no echo, no CR to LF
    };
    LineSettings lineSettings();

    // The television stops reading and the line's buffer towards it is filled up, so that the
    // program's next write cannot complete. Call after the program's purges: a purge of the
    // transmit queue would empty part of the fill.
    void stall();
    // Throws away everything that waits on the line and reads again.
    void resume();

    // Stops the line with XON/XOFF flow control, as a device that takes no more: every byte the
    // program writes from then on waits until it gives up on it, purges or not. resumeLine() lets
    // bytes through again.
    void stallLine();
    void resumeLine();

private:
    qintptr m_master = -1; // the master's descriptor, or the connection to the broker
    int m_slave = -1;      // kept open so the line stays up while the program opens and closes it
    QString m_slavePath;
    std::vector<Byte> m_timed;

    // With a broker: one command and its answer; the broker's messages as far as they came; data
    // that arrived while an answer was awaited.
    QByteArray command(const QByteArray &line);
    bool receive(std::chrono::milliseconds wait);
    bool takeMessages(QByteArray &data, QByteArray *reply);
    QByteArray m_inbox;
    QByteArray m_unread;
};
