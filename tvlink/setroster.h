#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The sets on one line, as the user knows them: each set's Set ID as its own menu shows it (a
// decimal number, 1 to 99) and an optional name ("Left screen"). Frames carry the ID as two
// lower-case hexadecimal digits: set 10 is "0a". ID 0 reaches every set at once and is no set of
// its own, so it is never a roster entry.
//
// The text form is what Tv.ini keeps: entries separated by commas, each "N" or "N:name". A hand-
// edited file may hold anything, so reading never fails as a whole: each entry that cannot be taken
// (a number out of range, an ID already listed, a name the file cannot carry back) is left out on
// its own, with a sentence saying so, and the rest is the roster.
class SetRoster
{
public:
    static constexpr int kLowestId = 1;
    static constexpr int kHighestId = 99;
    // Long enough for "Meeting room, left screen"; a name is a label, not a description.
    static constexpr int kMaxNameLength = 40;

    struct Entry
    {
        int id = 0;
        QString name; // empty: none

        bool operator==(const Entry &) const = default;
    };

    struct Parsed;
    static Parsed parse(const QString &text);
    // The text form, entries in the roster's order; empty for an empty roster.
    QString text() const;

    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    QList<int> ids() const;
    const Entry *find(int id) const;
    // The name matches without regard to case; none for an empty name.
    const Entry *findByName(const QString &name) const;

    // Adds a set at the end; the reason it cannot be added otherwise (and nothing changes).
    std::optional<QString> add(int id, const QString &name = {});
    // Gives a listed set another name; the reason when the name cannot be carried.
    std::optional<QString> rename(int id, const QString &name);
    bool remove(int id);

    // How the set is called for a person: "Left screen (2)", or "Set 2" without a name.
    QString label(int id) const;

    // The ID as a frame carries it: 10 -> "0a".
    static QString frameId(int id);
    // The menu number that a typed Set ID text names, read as the frame's hexadecimal digits
    // ("0a", "a" and "0A" are 10; "00" is 0, every set); none when it is no number of 0..99.
    static std::optional<int> idOfFrameText(const QString &text);
    // Why a name cannot be kept, or none when it can. Tv.ini's own separators (comma, colon, "=",
    // ";", brackets), line ends and what is not printable ASCII would not read back the same.
    static std::optional<QString> nameProblem(const QString &name);

    bool operator==(const SetRoster &) const = default;

private:
    QList<Entry> m_entries;
};

struct SetRoster::Parsed
{
    SetRoster roster;
    // One sentence for each entry left out, in the order they came.
    QStringList ignored;
};
