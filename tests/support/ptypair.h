#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

// A pseudo-terminal: the program under test opens slavePath() as its serial device, the test
// reads what arrives on the master side, byte by byte, with the time each byte was seen.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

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

    // Stops the line with XON/XOFF flow control, as a device that takes no more: every byte the
    // program writes then waits until it gives up on it. resumeLine() lets bytes through again.
    void stallLine();
    void resumeLine();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so the line stays up while the program opens and closes it
    QString m_slavePath;
    std::vector<Byte> m_timed;
};
