#include "trafficlog.h"

#include <QDateTime>
#include <QFileInfo>

TrafficLog::TrafficLog(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    std::lock_guard lock(m_mutex);
    m_failed = !open();
}

bool TrafficLog::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return !m_failed;
}

QString TrafficLog::errorText() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool TrafficLog::open()
{
    m_file.setFileName(m_path);
    // A device (/dev/stderr, say) has no end to append at: it is written as it is.
    const QFileInfo info(m_path);
    const QIODevice::OpenMode where = info.exists() && !info.isFile() ? QIODevice::ExistingOnly : QIODevice::Append;
    // Unbuffered: a line that does not fit is known at once, while it can still be taken back.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | where)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

QByteArray TrafficLog::escaped(const QByteArray &bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (u >= 0x20 && u < 0x7F) {
                out += c;
            } else {
                out += "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 0x0F];
            }
        }
    }
    return out;
}

std::optional<QByteArray> TrafficLog::unescaped(const QByteArray &text)
{
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c != '\\') {
            if (u < 0x20 || u >= 0x7F)
                return std::nullopt;
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

QByteArray TrafficLog::line(Mark mark, const QByteArray &text)
{
    // With its offset, so that a log sent in from another time zone reads right.
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray line = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
    line += ' ';
    line += char(mark);
    line += ' ';
    line += escaped(text.left(kMaxLineBytes));
    if (text.size() > kMaxLineBytes)
        line += " ...";
    line += '\n';
    return line;
}

void TrafficLog::write(Direction direction, const QByteArray &bytes)
{
    append(line(direction == Direction::Sent ? Mark::Sent : Mark::Received, bytes));
}

void TrafficLog::note(const QString &event)
{
    append(line(Mark::Event, event.toUtf8()));
}

void TrafficLog::append(const QByteArray &text)
{
    QString failedReason;
    bool resumed = false;
    {
        std::lock_guard lock(m_mutex);
        QByteArray lines;
        // Whoever reads the log learns that lines are missing, and why.
        if (m_lost > 0)
            lines = line(Mark::Event, QStringLiteral("%1 line(s) could not be logged: %2").arg(m_lost).arg(m_error).toUtf8());
        lines += text;
        const bool wasFailed = m_failed;
        if ((m_file.isOpen() || open()) && makeRoom(lines.size()) && put(lines)) {
            m_failed = false;
            m_lost = 0;
            m_error.clear();
            resumed = wasFailed;
        } else {
            m_file.close();
            m_failed = true;
            ++m_lost;
            if (!wasFailed)
                failedReason = m_error;
        }
    }
    // Outside the lock: a receiver may well write to the log itself.
    if (!failedReason.isNull())
        emit writingFailed(failedReason);
    if (resumed)
        emit writingResumed();
}

bool TrafficLog::makeRoom(qint64 bytes)
{
    const qint64 size = m_file.size();
    if (size == 0 || size + bytes <= kMaxBytes)
        return true;
    // One old file is kept; an older one goes.
    m_file.close();
    const QString old = m_path + QStringLiteral(".1");
    QFile::remove(old);
    QFile current(m_path);
    if (current.rename(old))
        return open();
    // The folder refuses the rename (read-only, say) but the file may still take lines: it starts
    // again from empty, rather than growing for ever or stopping.
    const QString why = current.errorString();
    if (!open())
        return false;
    if (!m_file.resize(0)) {
        m_error = m_file.errorString();
        return false;
    }
    return put(line(Mark::Event, QStringLiteral("log started again from empty: %1 could not be renamed to %2 (%3), "
                                                "so the lines before this one are gone")
                                     .arg(QFileInfo(m_path).fileName(), QFileInfo(old).fileName(), why)
                                     .toUtf8()));
}

bool TrafficLog::put(const QByteArray &lines)
{
    const qint64 before = m_file.size();
    qint64 done = 0;
    while (done < lines.size()) {
        // A write that stops part-way says why at the next try.
        const qint64 n = m_file.write(lines.constData() + done, lines.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done == lines.size())
        return true;
    m_error = m_file.errorString();
    // Half a line would be a lie: what went in is taken back (on a full disk too, since it frees).
    if (done > 0)
        m_file.resize(before);
    return false;
}
