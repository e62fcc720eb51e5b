#include "trafficlog.h"

#include <QDateTime>
#include <QFileInfo>

TrafficLog::TrafficLog(const QString &path)
    : m_path(path)
{
    open();
}

bool TrafficLog::open()
{
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_error = m_file.errorString();
        return false;
    }
    m_error.clear();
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

void TrafficLog::write(Direction direction, const QByteArray &bytes)
{
    // With its offset, so that a log sent in from another time zone reads right.
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray line = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
    line += direction == Direction::Sent ? " > " : " < ";
    line += escaped(bytes.left(kMaxLineBytes));
    if (bytes.size() > kMaxLineBytes)
        line += " ...";
    line += '\n';

    std::lock_guard lock(m_mutex);
    if (!m_file.isOpen())
        return;
    if (m_file.size() > 0 && m_file.size() + line.size() > kMaxBytes) {
        // One old file is kept; an older one goes.
        m_file.close();
        const QString old = m_path + QStringLiteral(".1");
        QFile::remove(old);
        QFile::rename(m_path, old);
        if (!open())
            return;
    }
    m_file.write(line);
    m_file.flush();
}
