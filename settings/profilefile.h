#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

#include <optional>

// An initialisation file read and written the way the Windows profile functions do it.
//
// Nothing is cached: every read looks at the file as it is now and every write rewrites it at once.
// Section and key names match without regard to case; the first match wins. A write replaces only
// the value of its own key (or adds the key, or the section) and keeps every other byte of the file;
// it replaces the file atomically, so a crash or a full disk never leaves a truncated file.
class ProfileFile
{
public:
    static constexpr int kMaxText = 2047;

    explicit ProfileFile(QString path);

    const QString &path() const { return m_path; }

    // Text, at most kMaxText characters; the default only when the key is missing.
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal (leading blanks, sign) or hexadecimal ("$", "0x", "0X", "x", "X", up to eight
    // digits); missing, empty, malformed or out of range gives the default.
    qint32 readInteger(const QString &section, const QString &key, qint32 def) const;
    // An integer whose default is 0 or 1; any value other than 0 is true.
    bool readBool(const QString &section, const QString &key, bool def) const;
    // Whether the key is there, with any value.
    bool hasKey(const QString &section, const QString &key) const { return lookup(section, key).has_value(); }

    using Entry = std::pair<QString, QString>; // key, value

    // Each returns false when the file could not be written; the file is then as it was.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, qint32 value);
    bool writeBool(const QString &section, const QString &key, bool value);
    // Writes every entry, in order, in one rewrite of the file: the same bytes as one write after
    // the other, but a crash leaves either all of them or none.
    bool writeEntries(const QString &section, const QList<Entry> &entries);

    // The integer rule on its own, for values that come from elsewhere.
    static std::optional<qint32> parseInteger(const QString &text);

private:
    std::optional<QString> lookup(const QString &section, const QString &key) const;
    QString m_path;
};
