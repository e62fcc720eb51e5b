#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The command line's end of the hand-over socket, on the system's own calls: the command line
// loads no network library (it costs start-up time at every call). Every wait is bounded.
class HandoverClient
{
public:
    HandoverClient() = default;
    ~HandoverClient();
    HandoverClient(const HandoverClient &) = delete;
    HandoverClient &operator=(const HandoverClient &) = delete;

    // False when nothing listens under that name (no window runs, or one left a stale socket).
    bool connectTo(const QString &name, std::chrono::milliseconds timeout);
    bool send(const QByteArray &bytes, std::chrono::milliseconds timeout);
    // The next line, with its LF; none when none came within `timeout`, the window closed the
    // connection, or a line grew past `maxLength`.
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout, qsizetype maxLength = 4096);

private:
    // The first whole line of what came, taken out of the buffer.
    std::optional<QByteArray> takeLine();

    qintptr m_handle = -1;
    QByteArray m_buffer;
};
