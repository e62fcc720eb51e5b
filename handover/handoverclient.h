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
    // What came of an attempt to reach the window.
    enum class Reach {
        Connected, // a program of this user listens under the name and took the connection
        NoWindow, // nobody listens under the name
        Foreign, // a program of another user listens under the name: errorText() says whose
        Unreachable, // a program of this user listens and took no connection in time
    };

    HandoverClient() = default;
    ~HandoverClient();
    HandoverClient(const HandoverClient &) = delete;
    HandoverClient &operator=(const HandoverClient &) = delete;

    Reach connectTo(const QString &name, std::chrono::milliseconds timeout);
    // Why the window cannot be reached, for the user, after Foreign or Unreachable.
    QString errorText() const { return m_error; }

    bool send(const QByteArray &bytes, std::chrono::milliseconds timeout);
    // The next line, with its LF; none when none came within `timeout`, the window closed the
    // connection (isClosed()), or a line grew past `maxLength`.
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout, qsizetype maxLength = 4096);
    // The window has closed the connection (or it failed): nothing more will come.
    bool isClosed() const { return m_closed; }

private:
    // The first whole line of what came, taken out of the buffer.
    std::optional<QByteArray> takeLine();

    qintptr m_handle = -1;
    QByteArray m_buffer;
    QString m_error;
    bool m_closed = false;
};
