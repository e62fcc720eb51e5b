#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <mutex>

// A log of what went over the line, for support: one line per frame sent and per answer or run of
// other bytes received,
//
//   2026-12-17T07:21:35.123+01:00 > mc 1 02\r
//   2026-12-17T07:21:35.341+01:00 < c 01 OK02x
//
// the local time with milliseconds and its offset, ">" for sent and "<" for received, then the
// bytes with everything that is not printable ASCII escaped (\r, \n, \t, \\, \xNN). The file is
// appended to and never grows past kMaxBytes: it then becomes FILE.1 (replacing an older one) and a
// new FILE begins. Each line is flushed as it is written. Safe from any thread.
class TrafficLog
{
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    // A line's bytes are cut after this many, so that one endless burst cannot fill the file alone.
    static constexpr qsizetype kMaxLineBytes = 4096;

    enum class Direction { Sent, Received };

    explicit TrafficLog(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    QString errorText() const { return m_error; }
    QString path() const { return m_path; }

    void write(Direction direction, const QByteArray &bytes);

    // The bytes as the log shows them.
    static QByteArray escaped(const QByteArray &bytes);

private:
    bool open();

    QString m_path;
    QString m_error;
    QFile m_file;
    std::mutex m_mutex;
};
