#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <mutex>
#include <optional>

// A log of what went over the line, for support: one line per frame sent and per answer or run of
// other bytes received, and one per event of the port (opened, failed to open and why, the device
// lost, back again),
//
//   2026-12-17T07:21:35.100+01:00 # port /dev/ttyUSB0 opened
//   2026-12-17T07:21:35.123+01:00 > mc 1 02\r
//   2026-12-17T07:21:35.341+01:00 < c 01 OK02x
//
// the local time with milliseconds and its offset, ">" for sent, "<" for received and "#" for an
// event, then the bytes (or the event's words) with everything that is not printable ASCII escaped
// (\r, \n, \t, \\, \xNN). Each line is written whole or not at all, straight to the file.
//
// The file is appended to and never grows past kMaxBytes: it then becomes FILE.1 (replacing an
// older one) and a new FILE begins. When FILE cannot be renamed (a folder that refuses it), FILE
// itself starts again from empty, with a first line that says why, so the bound holds all the same.
//
// A log that cannot be written (a full disk, a read-only folder, a file that went) says so once,
// through writingFailed(), and tries again with every line from then on: once a line goes in, it
// says writingResumed(), and the file gets a line that counts the lines lost meanwhile. The log
// never claims a line it did not write.
//
// Safe from any thread; the signals come from the thread that wrote the line.
class TrafficLog : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    // A line's bytes are cut after this many, so that one endless burst cannot fill the file alone.
    static constexpr qsizetype kMaxLineBytes = 4096;

    enum class Direction { Sent, Received };

    explicit TrafficLog(const QString &path, QObject *parent = nullptr);

    // The log is being written: the file is open and the last line went in. False from the start
    // when the file cannot be opened, which the constructor does not signal: ask here.
    bool isOpen() const;
    // Why the log is not written; empty while it is.
    QString errorText() const;
    QString path() const { return m_path; }

    void write(Direction direction, const QByteArray &bytes);
    // An event of the port in words, for the one who reads the log: "port /dev/ttyUSB0 opened",
    // "port /dev/ttyUSB0 cannot be opened: Permission denied", "device lost: Input/output error",
    // "device back". The link writes one for every open it tries and every loss and return.
    void note(const QString &event);

    // The bytes as the log shows them.
    static QByteArray escaped(const QByteArray &bytes);
    // The bytes that escaped() showed as `text`; nothing when `text` is not what escaped() makes
    // (a byte it would have escaped, an unknown or cut escape).
    static std::optional<QByteArray> unescaped(const QByteArray &text);

signals:
    // Writing has stopped, for the reason given; said once until writing resumes.
    void writingFailed(const QString &reason);
    // Lines go into the file again, after writingFailed() or a failed first open.
    void writingResumed();

private:
    enum class Mark : char { Sent = '>', Received = '<', Event = '#' };
    static QByteArray line(Mark mark, const QByteArray &text);
    void append(const QByteArray &line);
    // Under m_mutex: the file open for appending, or false with m_error set.
    bool open();
    // Under m_mutex: room for `bytes` more, by FILE.1 or by starting afresh; else false with m_error
    // set.
    bool makeRoom(qint64 bytes);
    // Under m_mutex: the lines in the file, whole, or nothing of them; else false with m_error set.
    bool put(const QByteArray &lines);

    const QString m_path;
    mutable std::mutex m_mutex;
    QFile m_file;
    QString m_error;
    bool m_failed = false;
    // Lines given to the log while it could not write them.
    qint64 m_lost = 0;
};
