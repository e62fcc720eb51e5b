/*
 * Turns one raw input into a key, a value and a starting file, then drives ProfileFile through
 * reads and two identical writes in a temporary folder. The readings taken before the first write
 * are the baseline that the other keys are compared with afterwards, so the order of the steps
 * matters. What the written key should give is worked out separately by expectedReadBack(), a
 * second statement of the read rules that has to change whenever those rules do. The first check
 * that fails ends the run with its text.
 */
#include "profileinvariants.h"

#include "settings/profilefile.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace ProfileInvariants {
namespace {

// Byte 0 picks from this list by remainder: with eleven entries, 10 gives "Other" and 11 gives
// "Left" again. Adding or moving an entry changes which key the kept inputs write.
const QStringList kKeys = {QStringLiteral("Left"), QStringLiteral("Top"),     QStringLiteral("Ed1"),
                           QStringLiteral("CB1"),  QStringLiteral("RbCB"),    QStringLiteral("P1Color"),
                           QStringLiteral("P2Color"), QStringLiteral("P4Color"), QStringLiteral("IP"),
                           QStringLiteral("ChB1"), QStringLiteral("Other")};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The value as the read rules give it back after it was written.
QString expectedReadBack(const QString &written)
{
    // The expectation passes through the local encoding as well, so a character that encoding
    // cannot hold is expected back in its replaced form.
    QByteArray bytes = written.toLocal8Bit();
    // Line breaks become blanks before the trim, so "a\nb\n" is expected as "a b".
    bytes.replace('\r', ' ').replace('\n', ' ');
    bytes = bytes.trimmed();
    // The size check keeps a lone quote from counting as both ends. Blanks inside the quotes stay,
    // because the trim came first.
    if (bytes.size() >= 2 && (bytes.front() == '"' || bytes.front() == '\'') && bytes.back() == bytes.front())
        bytes = bytes.mid(1, bytes.size() - 2);
    QString value = QString::fromLocal8Bit(bytes);
    // A cut that would fall inside a surrogate pair moves one unit forward, so no half character
    // is left at the end.
    if (value.size() > ProfileFile::kMaxText)
        value = value.left(value.at(ProfileFile::kMaxText - 1).isHighSurrogate() ? ProfileFile::kMaxText - 1
                                                                                  : ProfileFile::kMaxText);
    return value;
}

} // namespace

QString check(const QByteArray &input)
{
    if (input.size() < 2)
        return {};
    const QString key = kKeys.at(static_cast<unsigned char>(input[0]) % kKeys.size());
    // The length is capped by what is there: ten bytes in all with byte 1 at 200 give an
    // eight-byte value and an empty file.
    const int valueLength = qMin<int>(static_cast<unsigned char>(input[1]), input.size() - 2);
    const QString value = QString::fromUtf8(input.mid(2, valueLength));
    const QByteArray before = input.mid(2 + valueLength);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tv.ini"));
    {
        // The inner scope closes the file, and so flushes it, before ProfileFile opens the same
        // path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(before) != before.size())
            return QStringLiteral("cannot prepare the file");
    }
    ProfileFile file(path);
    const QString rc = Settings::kSection;
    QStringList others;
    for (const QString &k : kKeys) {
        // The odd default tells a key that is absent from one that is empty. The number and yes/no
        // readings below are dropped; they only have to return.
        const QString v = file.readString(rc, k, QStringLiteral("\x01missing"));
        file.readInteger(rc, k, 0);
        file.readBool(rc, k, false);
        others << v;
    }
    Settings::read(file);

    if (!file.writeString(rc, key, value))
        return QStringLiteral("the write failed");
    const QString back = file.readString(rc, key, QStringLiteral("\x01missing"));
    if (back != expectedReadBack(value))
        return QStringLiteral("%1 reads back as \"%2\", not \"%3\"").arg(key, back, expectedReadBack(value));
    for (qsizetype i = 0; i < kKeys.size(); ++i) {
        if (kKeys[i] == key)
            continue;
        const QString now = file.readString(rc, kKeys[i], QStringLiteral("\x01missing"));
        if (now != others[i])
            return QStringLiteral("%1 changed from \"%2\" to \"%3\"").arg(kKeys[i], others[i], now);
    }
    const QByteArray once = fileBytes(path);
    if (!file.writeString(rc, key, value))
        return QStringLiteral("the second write failed");
    if (fileBytes(path) != once)
        return QStringLiteral("writing the same value again changed the file");
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The exact comparison also fails when Tv.ini itself is gone, not just when something extra is
    // left.
    if (left != QStringList{QStringLiteral("Tv.ini")})
        return QStringLiteral("left beside the file: %1").arg(left.join(u' '));
    return {};
}

} // namespace ProfileInvariants
