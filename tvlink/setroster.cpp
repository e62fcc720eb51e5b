/*
 * Reads and writes the comma-separated list of sets and answers lookups in it. parse() cuts the
 * text into entries and passes them to add(), which with rename() lets a name in only after
 * nameProblem() has accepted it, so what text() writes can be read back. Entries keep the order in
 * which they were added, and an ID occurs once. The two static ID functions convert between the
 * number in the menu and the hexadecimal digits of a frame.
 */
#include "setroster.h"

#include <algorithm>

namespace {

// Three digits are let through so that "100" reaches the caller's range check, and toInt() cannot
// overflow. Leading zeros are accepted: "007" is 7.
std::optional<int> menuNumber(const QString &text)
{
    // Digits only: "+2", "0x0a" or "2.0" are not what a set's menu shows.
    if (text.isEmpty() || text.size() > 3
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return text.toInt();
}

QString shortened(const QString &text)
{
    constexpr qsizetype kShown = 24;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

} // namespace

SetRoster::Parsed SetRoster::parse(const QString &text)
{
    Parsed parsed;
    const QStringList pieces = text.split(u',');
    for (const QString &piece : pieces) {
        const QString entry = piece.trimmed();
        // "1,,2" or a trailing comma leaves nothing out that was meant.
        if (entry.isEmpty())
            continue;
        // The first colon divides the entry. In "1:a:b" the name is "a:b", which nameProblem()
        // then refuses for its colon.
        const qsizetype colon = entry.indexOf(u':');
        const QString idText = (colon < 0 ? entry : entry.left(colon)).trimmed();
        const QString name = colon < 0 ? QString() : entry.mid(colon + 1).trimmed();
        const std::optional<int> id = menuNumber(idText);
        if (!id || *id < kLowestId || *id > kHighestId) {
            parsed.ignored << QStringLiteral("Sets: \"%1\" is left out: a Set ID is a number from %2 to %3.")
                                  .arg(shortened(entry))
                                  .arg(kLowestId)
                                  .arg(kHighestId);
            continue;
        }
        // The range has been checked above, so add() objects here to a repeated ID or to the name.
        // Of two entries with one ID the first stays.
        if (const std::optional<QString> why = parsed.roster.add(*id, name))
            parsed.ignored << QStringLiteral("Sets: \"%1\" is left out: %2").arg(shortened(entry), *why);
    }
    return parsed;
}

QString SetRoster::text() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << (e.name.isEmpty() ? QString::number(e.id) : QString::number(e.id) + u':' + e.name);
    return out.join(u',');
}

QList<int> SetRoster::ids() const
{
    QList<int> out;
    for (const Entry &e : m_entries)
        out << e.id;
    return out;
}

// The pointer leads into m_entries, so do not keep it across add() or remove().
const SetRoster::Entry *SetRoster::find(int id) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

const SetRoster::Entry *SetRoster::findByName(const QString &name) const
{
    // Unnamed sets store an empty name, so without this an empty search would match the first of
    // them.
    if (name.trimmed().isEmpty())
        return nullptr;
    // Names need not be unique; the first match in roster order wins.
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
        [&](const Entry &e) { return e.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0; });
    return it == m_entries.end() ? nullptr : &*it;
}

std::optional<QString> SetRoster::add(int id, const QString &name)
{
    if (id < kLowestId || id > kHighestId)
        return QStringLiteral("a Set ID is a number from %1 to %2.").arg(kLowestId).arg(kHighestId);
    if (find(id))
        return QStringLiteral("Set ID %1 is listed already.").arg(id);
    const QString trimmed = name.trimmed();
    if (const std::optional<QString> why = nameProblem(trimmed))
        return why;
    // Appended after all checks, so a refusal leaves the roster as it was.
    m_entries.append({id, trimmed});
    return std::nullopt;
}

// An empty name passes nameProblem() and so takes the set's name away. The name is checked before
// the ID, so a bad name is reported even for an unlisted set.
std::optional<QString> SetRoster::rename(int id, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (const std::optional<QString> why = nameProblem(trimmed))
        return why;
    for (Entry &e : m_entries) {
        if (e.id == id) {
            e.name = trimmed;
            return std::nullopt;
        }
    }
    return QStringLiteral("Set ID %1 is not listed.").arg(id);
}

bool SetRoster::remove(int id)
{
    return m_entries.removeIf([id](const Entry &e) { return e.id == id; }) > 0;
}

// An ID that is not listed gets the "Set 7" form too.
QString SetRoster::label(int id) const
{
    const Entry *e = find(id);
    if (!e || e->name.isEmpty())
        return QStringLiteral("Set %1").arg(id);
    return QStringLiteral("%1 (%2)").arg(e->name).arg(id);
}

QString SetRoster::frameId(int id)
{
    return QString::number(id, 16).rightJustified(2, u'0');
}

std::optional<int> SetRoster::idOfFrameText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return std::nullopt;
    bool ok = false;
    const int id = t.toInt(&ok, 16);
    // Two digits reach 255, so the upper limit is needed: "63" is 99 and accepted, "64" is 100 and
    // refused. Unlike add(), this takes 0.
    if (!ok || id < 0 || id > kHighestId)
        return std::nullopt;
    return id;
}

// Callers trim first; spaces at the ends are not looked at here.
std::optional<QString> SetRoster::nameProblem(const QString &name)
{
    if (name.size() > kMaxNameLength)
        return QStringLiteral("a name has at most %1 characters.").arg(kMaxNameLength);
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return QStringLiteral("a name holds plain letters, digits and spaces only.");
        if (QStringLiteral(",:=;[]").contains(c))
            return QStringLiteral("a name holds no \"%1\".").arg(c);
    }
    return std::nullopt;
}
