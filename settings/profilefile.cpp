#include "settings/profilefile.h"

#include "settings/filereplace.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {

constexpr qint64 kMaxFileSize = 16 * 1024 * 1024; // far beyond any real settings file

// The file is handled as raw bytes so that lines the program does not own survive a rewrite
// untouched, whatever their encoding; only the program's own values are decoded.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read in pieces rather than with read(kMaxFileSize), which reserves the whole limit up front
    // for a file of a few hundred bytes. The limit still bounds a file that claims no size or keeps
    // growing (a device, a pipe).
    QByteArray data;
    if (const qint64 size = file.size(); size > 0)
        data.reserve(qMin(size, kMaxFileSize));
    char chunk[16 * 1024];
    while (data.size() < kMaxFileSize) {
        const qint64 n = file.read(chunk, qMin<qint64>(sizeof chunk, kMaxFileSize - data.size()));
        if (n <= 0)
            break;
        data.append(chunk, n);
    }
    return data;
}

struct Line
{
    qsizetype begin = 0;   // first byte of the line
    qsizetype end = 0;     // one past the last byte before the line end
    qsizetype next = 0;    // first byte of the following line
};

// A line ends at CR LF, at LF or at a lone CR, as the profile functions see it: a file written by
// another editor, or moved between systems, keeps its keys whatever its line ends.
QList<Line> splitLines(const QByteArray &data)
{
    QList<Line> lines;
    qsizetype pos = 0;
    const qsizetype size = data.size();
    while (pos < size) {
        Line line;
        line.begin = pos;
        qsizetype end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        line.end = end;
        if (end == size)
            line.next = size;
        else if (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            line.next = end + 2;
        else
            line.next = end + 1;
        lines.append(line);
        pos = line.next;
    }
    return lines;
}

QByteArray trimmed(const QByteArray &bytes)
{
    return bytes.trimmed();
}

// "[name]" with blanks allowed around the name; returns the name, or nothing for other lines.
std::optional<QByteArray> sectionName(const QByteArray &line)
{
    const QByteArray t = trimmed(line);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimmed(t.mid(1, close - 1));
}

bool sameName(const QByteArray &stored, const QString &wanted)
{
    return QString::fromLocal8Bit(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

struct Location
{
    int sectionLine = -1;   // index of the section header
    int lastKeyLine = -1;   // index of the section's last non-blank line
    int keyLine = -1;       // index of the key's line
};

Location locate(const QByteArray &data, const QList<Line> &lines, const QString &section, const QString &key)
{
    Location loc;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray text = data.mid(lines[i].begin, lines[i].end - lines[i].begin);
        if (const auto name = sectionName(text)) {
            if (inSection)
                break; // the first section of that name is the one that counts
            if (sameName(*name, section)) {
                inSection = true;
                loc.sectionLine = i;
                loc.lastKeyLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trimmed(text).isEmpty())
            loc.lastKeyLine = i;
        const qsizetype eq = text.indexOf('=');
        if (eq < 0 || loc.keyLine >= 0)
            continue;
        if (sameName(trimmed(text.left(eq)), key))
            loc.keyLine = i;
    }
    return loc;
}

QByteArray valueOf(const QByteArray &lineText)
{
    QByteArray value = trimmed(lineText.mid(lineText.indexOf('=') + 1));
    // The profile functions drop one pair of matching quotes around a value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// Replaces the key's value in place, or adds the key at the end of its section, or adds the
// section at the end of the file; every other byte stays as it is.
void setEntry(QByteArray &data, const QString &section, const QString &key, const QString &value)
{
    // A value is one line: a line break in it would add or hide keys when the file is read back.
    QByteArray encodedValue = value.toLocal8Bit();
    encodedValue.replace('\r', ' ').replace('\n', ' ');
    const QByteArray entry = key.toLocal8Bit() + '=' + encodedValue;

    const QList<Line> lines = splitLines(data);
    const Location loc = locate(data, lines, section, key);
    if (loc.keyLine >= 0) {
        const Line &line = lines[loc.keyLine];
        data.replace(line.begin, line.end - line.begin, entry);
    } else if (loc.sectionLine >= 0) {
        const Line &after = lines[loc.lastKeyLine];
        QByteArray insert = entry + "\r\n";
        if (after.next == after.end) // last line of the file without a line end
            insert.prepend("\r\n");
        data.insert(after.next, insert);
    } else {
        QByteArray block;
        if (!data.isEmpty()) {
            if (!data.endsWith('\n') && !data.endsWith('\r'))
                block += "\r\n";
            block += "\r\n";
        }
        block += '[' + section.toLocal8Bit() + "]\r\n" + entry + "\r\n";
        data += block;
    }
}

} // namespace

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path))
{
}

std::optional<QString> ProfileFile::lookup(const QString &section, const QString &key) const
{
    const QByteArray data = readAll(m_path);
    if (data.isEmpty())
        return std::nullopt;
    const QList<Line> lines = splitLines(data);
    const Location loc = locate(data, lines, section, key);
    if (loc.keyLine < 0)
        return std::nullopt;
    const Line &line = lines[loc.keyLine];
    return QString::fromLocal8Bit(valueOf(data.mid(line.begin, line.end - line.begin)));
}

QString ProfileFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const auto value = lookup(section, key);
    if (!value)
        return def;
    if (value->size() <= kMaxText)
        return *value;
    // Cut before a character that does not fit whole: never half of a surrogate pair.
    const qsizetype cut = value->at(kMaxText - 1).isHighSurrogate() ? kMaxText - 1 : kMaxText;
    return value->left(cut);
}

std::optional<qint32> ProfileFile::parseInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    }
    if (i >= n)
        return std::nullopt;
    const QStringView digits = QStringView(text).mid(i);
    if (hex) {
        if (digits.size() > 8)
            return std::nullopt;
        quint32 value = 0;
        for (const QChar c : digits) {
            const int d = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
            if (d < 0)
                return std::nullopt;
            value = value * 16 + static_cast<quint32>(d);
        }
        // Eight hexadecimal digits fill the 32 bits; $FFFFFFFF is -1, as the platform reads it.
        const auto result = static_cast<qint32>(value);
        return negative ? static_cast<qint32>(0u - static_cast<quint32>(result)) : result;
    }
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > qint64(1) << 32)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

qint32 ProfileFile::readInteger(const QString &section, const QString &key, qint32 def) const
{
    const auto value = lookup(section, key);
    if (!value)
        return def;
    return parseInteger(*value).value_or(def);
}

bool ProfileFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    return writeEntries(section, {{key, value}});
}

bool ProfileFile::writeEntries(const QString &section, const QList<Entry> &entries)
{
    const QFileInfo info(FileReplace::resolvedTarget(m_path));
    // A file that exists but may not be written is refused, as the profile functions do; the atomic
    // replacement below would otherwise get past its read-only mark.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return false;

    return FileReplace::replace(m_path, [&]() -> std::optional<QByteArray> {
        QByteArray data = readAll(m_path);
        const QFileInfo now(info.absoluteFilePath());
        if (now.exists() && data.size() != now.size())
            return std::nullopt; // could not read all that is there: never overwrite it blindly
        for (const auto &[key, value] : entries)
            setEntry(data, section, key, value);
        return data;
    });
}

bool ProfileFile::writeInteger(const QString &section, const QString &key, qint32 value)
{
    return writeString(section, key, QString::number(value));
}

bool ProfileFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
